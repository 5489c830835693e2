// qvr-box-server under many, slow and hostile connections on loopback: one
// thread serves them all, a normal client is served however many wait, and
// neither a peer nor a blocked log holds up the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "server_process.h"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kRequest = "GET /test/box2.php?symbol=ES&interval=1 HTTP/1.1\r\nHost: x\r\n\r\n";

bool isOk(const std::string& answer) { return answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0; }

// The loopback source address 127.0.0.N.
std::string loopback(int n) { return "127.0.0." + std::to_string(n); }

// True while the server keeps the connection open and has sent nothing on it.
bool stillWaiting(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

class BoxServerConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = freshTestRoot();
    fs::create_directories(root_ / "boxes");
    std::ofstream(root_ / "boxes" / "ES.txt") << "4520:4510:4500:1\n";
  }
  void TearDown() override {
    for (const int fd : open_) ::close(fd);
    fs::remove_all(root_);
  }
  // Connections opened from source and left open until the test ends.
  std::vector<int> hold(int port, int count, const std::string& source) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
      const int fd = connectFrom(port, source.c_str());
      EXPECT_GE(fd, 0) << source;
      if (fd < 0) break;
      fds.push_back(fd);
      open_.push_back(fd);
    }
    return fds;
  }
  void release(int fd) {
    std::erase(open_, fd);
    ::close(fd);
  }

  fs::path root_;
  std::vector<int> open_;
};

TEST_F(BoxServerConnections, ServesAtOnceWhileAThousandSlowSocketsTrickle) {
  constexpr int kSlow = 1000, kSources = 16, kNormal = 100;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 2 * kSlow + 256));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  ASSERT_GE(files.rlim_cur, static_cast<rlim_t>(kSlow + 256)) << "the hard limit of open files is too low for the test";

  // Long enough a time-out that no slow socket is cut off during the test.
  BoxServerProcess server(root_, {"--timeout-ms", "120000"});
  const long threads = processStatus(server.pid(), "Threads");
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i)  // 63 or fewer from each of 127.0.0.2-17, within the 64 per peer
    for (const int fd : hold(server.port(), 1, loopback(2 + i % kSources))) slow.push_back(fd);
  ASSERT_EQ(slow.size(), static_cast<std::size_t>(kSlow));

  // A byte of a request every 2 s on each slow socket, for as long as the normal client runs.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (std::size_t at = 0; !done && at < kRequest.size(); ++at) {
      for (const int fd : slow) ::send(fd, &kRequest[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int wait = 0; wait < 200 && !done; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  int servedInTime = 0;
  std::chrono::milliseconds slowest{0};
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kNormal; ++i) {
    const Clock::time_point sent = Clock::now();
    const bool ok = isOk(exchange(server.port(), kRequest));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    slowest = std::max(slowest, took);
    servedInTime += ok && took < std::chrono::seconds(1);
    // Spread over more than one round of the trickle.
    std::this_thread::sleep_until(start + (i + 1) * std::chrono::milliseconds(45));
  }
  EXPECT_EQ(processStatus(server.pid(), "Threads"), threads);
  done = true;
  trickle.join();
  RecordProperty("slowest_answer_ms", static_cast<int>(slowest.count()));
  EXPECT_EQ(servedInTime, kNormal) << "the slowest answer took " << slowest.count() << " ms";
  int waiting = 0;
  for (const int fd : slow) waiting += stillWaiting(fd);
  EXPECT_EQ(waiting, kSlow) << "slow sockets were closed or answered";
  EXPECT_EQ(processStatus(server.pid(), "Threads"), threads);
}

// 500 clients of 20 requests each, spread over 127.0.0.1-16; each stops at a
// deadline, so that a server that stalls fails the test rather than hangs it.
// Returns the requests answered 200, and the most threads the server had.
std::pair<int, long> loadOfFiveHundredClients(const BoxServerProcess& server) {
  constexpr int kClients = 500, kRequests = 20, kSources = 16;
  std::atomic<int> served{0};
  std::atomic<long> mostThreads{0};
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const std::string source = loopback(1 + c % kSources);
      for (int r = 0; r < kRequests && Clock::now() < giveUp; ++r) {
        served += isOk(exchange(server.port(), kRequest, source.c_str()));
        if (c == 0) mostThreads = std::max(mostThreads.load(), processStatus(server.pid(), "Threads"));
      }
    });
  }
  for (std::thread& t : clients) t.join();
  return {served, mostThreads};
}

TEST_F(BoxServerConnections, FiveHundredClientsFromSixteenAddressesAreAllServed) {
  BoxServerProcess server(root_);
  const long threads = processStatus(server.pid(), "Threads");
  const long before = processStatus(server.pid(), "VmRSS");
  // Two rounds: memory that grows with the requests served shows in the second.
  long peaks[2] = {};
  for (long& peak : peaks) {
    const auto [served, mostThreads] = loadOfFiveHundredClients(server);
    EXPECT_EQ(served, 500 * 20);
    EXPECT_EQ(mostThreads, threads);
    peak = processStatus(server.pid(), "VmHWM");
  }
  EXPECT_EQ(processStatus(server.pid(), "Threads"), threads);
  const std::string figures = "KiB of memory at the start " + std::to_string(before) +
                              ", the peak after the first round " + std::to_string(peaks[0]) + ", after the second " +
                              std::to_string(peaks[1]);
  RecordProperty("memory", figures);
  EXPECT_LT(peaks[0] - before, 32 * 1024) << figures;
  EXPECT_LT(peaks[1] - peaks[0], 8 * 1024) << figures;
}

TEST_F(BoxServerConnections, APeerOverItsBoundIsRefusedAndNoOtherIs) {
  BoxServerProcess server(root_, {"--max-per-peer", "4", "--timeout-ms", "20000"});
  const std::vector<int> held = hold(server.port(), 4, loopback(2));
  ASSERT_EQ(held.size(), 4u);
  const Clock::time_point start = Clock::now();
  const std::string refused = exchange(server.port(), kRequest, "127.0.0.2");
  EXPECT_EQ(refused.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << refused;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(isOk(exchange(server.port(), kRequest, "127.0.0.3")));
  for (const int fd : held) EXPECT_TRUE(stillWaiting(fd));
  // A connection of the peer closed frees its place for the peer.
  release(held[0]);
  std::string again;
  for (int attempt = 0; attempt < 50 && !isOk(again); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    again = exchange(server.port(), kRequest, "127.0.0.2");
  }
  EXPECT_TRUE(isOk(again)) << again;
}

TEST_F(BoxServerConnections, BeyondTheBoundInAllAConnectionWaitsForAFreePlace) {
  BoxServerProcess server(root_, {"--max-connections", "2", "--timeout-ms", "20000"});
  const std::vector<int> held = hold(server.port(), 2, loopback(2));
  ASSERT_EQ(held.size(), 2u);
  auto waiting = std::async(std::launch::async, [&] { return exchange(server.port(), kRequest, "127.0.0.3"); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
      << "answered beyond the bound";
  const Clock::time_point freed = Clock::now();
  release(held[0]);
  EXPECT_TRUE(isOk(waiting.get()));
  EXPECT_LT(Clock::now() - freed, std::chrono::seconds(1));
  EXPECT_TRUE(stillWaiting(held[1]));
}

// A burst far beyond the bound: every client is served in its turn, none
// reset or left without a word.
TEST_F(BoxServerConnections, EveryClientOfABurstGetsAnAnswer) {
  constexpr int kClients = 200;
  BoxServerProcess server(root_, {"--max-connections", "2"});
  std::vector<std::future<std::string>> clients;
  for (int i = 0; i < kClients; ++i)
    clients.push_back(std::async(std::launch::async, [&] { return exchange(server.port(), kRequest); }));
  int served = 0;
  for (auto& c : clients) served += isOk(c.get());
  EXPECT_EQ(served, kClients);
}

TEST_F(BoxServerConnections, AWholeRequestMustArriveInTimeHoweverItTrickles) {
  BoxServerProcess server(root_, {"--timeout-ms", "500"});
  const int fd = hold(server.port(), 1, loopback(1)).at(0);
  const Clock::time_point start = Clock::now();
  std::string answer;
  char chunk[512];
  // A byte every 20 ms: the request would take 1.2 s, each byte well within the time-out.
  for (std::size_t at = 0; at < kRequest.size() && answer.empty(); ++at) {
    ::send(fd, &kRequest[at], 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
      answer.append(chunk, static_cast<std::size_t>(n));
  }
  const auto took = Clock::now() - start;
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << answer;
  EXPECT_GE(took, std::chrono::milliseconds(480));
  EXPECT_LT(took, std::chrono::milliseconds(2000));  // the whole request would take 1.2 s
  const auto log = server.log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(" 408 \"GET /test/box2.php?"), std::string::npos) << log[0];
}

TEST_F(BoxServerConnections, EmptyLinesAndVersions) {
  BoxServerProcess server(root_);
  const std::string target = "/test/box2.php?symbol=ES&interval=1";
  const struct {
    std::string request;
    const char* statusLine;
  } cases[] = {
      {"\r\nGET " + target + " HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
      {"\n\r\n\nGET " + target + " HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
      {"GET " + target + " HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
      {"GET " + target + " HTTP/1.9\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
      {"GET " + target + " HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
      {"GET " + target + " HTTP/3.1\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
      {"GET " + target + " HTTP/1.10\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
  };
  for (const auto& c : cases) {
    const std::string answer = exchange(server.port(), c.request);
    EXPECT_EQ(answer.rfind(c.statusLine, 0), 0u) << c.request << " got " << answer;
  }
}

// Lines of the log as a pipe carries them, read until the server closes it.
std::vector<std::string> readLines(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST_F(BoxServerConnections, ABlockedLogHoldsUpNoAnswerAndCountsWhatItDropped) {
  constexpr int kRequests = 1500;  // far more lines than the pipe and the log's queue hold
  BoxServerProcess server(root_, {}, BoxServerProcess::Log::Pipe);
  ::fcntl(server.logPipe(), F_SETPIPE_SZ, 4096);
  int servedInTime = 0;
  for (int i = 0; i < kRequests; ++i) {
    const Clock::time_point sent = Clock::now();
    servedInTime += isOk(exchange(server.port(), kRequest)) && Clock::now() - sent < std::chrono::seconds(1);
  }
  EXPECT_EQ(servedInTime, kRequests);
  // Read at last: every request is either a line or in a count of dropped lines.
  auto lines = std::async(std::launch::async, readLines, server.logPipe());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server.stop();
  int logged = 0, dropped = 0;
  const std::string note = "qvr-box-server: ";
  for (const std::string& line : lines.get()) {
    if (line.find(" 200 \"GET /test/box2.php?symbol=ES&interval=1 HTTP/1.1\" ES.txt") != std::string::npos) {
      ++logged;
    } else if (line.rfind(note, 0) == 0 && line.ends_with(" log lines dropped while the log stream was blocked")) {
      dropped += std::stoi(line.substr(note.size()));
    } else {
      ADD_FAILURE() << "unexpected log line: " << line;
    }
  }
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(logged + dropped, kRequests);
}

TEST_F(BoxServerConnections, ALogNobodyReadsDoesNotKeepTheServerFromStopping) {
  BoxServerProcess server(root_, {}, BoxServerProcess::Log::Pipe);
  ::fcntl(server.logPipe(), F_SETPIPE_SZ, 4096);
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(isOk(exchange(server.port(), kRequest)));
  const Clock::time_point start = Clock::now();
  server.stop();  // fails the test unless it exits with code 0
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(BoxServerConnections, ALogReaderGoneEndsTheLogNotTheServer) {
  BoxServerProcess server(root_, {}, BoxServerProcess::Log::Pipe);
  server.closeLogPipe();
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(isOk(exchange(server.port(), kRequest)));
}

}  // namespace
}  // namespace qvr::test
