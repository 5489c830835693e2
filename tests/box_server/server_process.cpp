/*
 * Runs qvr-box-server as a child process for a test and speaks to it over loopback sockets. The
 * constructor starts it on a port the system picks and waits for its first line of output, which
 * carries the address that port() takes apart. Its error stream goes either to log.txt under the
 * test's root, which log() polls, or to a pipe that the test reads or closes. stop() ends the
 * child and fails the test on an unclean exit; the destructor calls it too, so a test calls it
 * only to see the end itself.
 */
#include "server_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qvr::test {

namespace fs = std::filesystem;

BoxServerProcess::BoxServerProcess(const fs::path& root, const std::vector<std::string>& extraArgs, Log logTo)
    : root_(root) {
  fs::create_directories(boxes());
  std::vector<std::string> args = {QVR_BOX_SERVER_PROGRAM, "--dir", boxes().string(), "--listen", "127.0.0.1:0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int out[2], err[2] = {-1, -1};
  // Close-on-exec drops the child's spare pipe ends at execv, while the copies made by dup2 stay
  // open. Otherwise the server would itself hold the reading end of its log pipe, and would never
  // notice that the test had closed it.
  if (::pipe2(out, O_CLOEXEC) != 0 || (logTo == Log::Pipe && ::pipe2(err, O_CLOEXEC) != 0))
    throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int log =
        logTo == Log::Pipe ? err[1] : ::open((root_ / "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, STDERR_FILENO);
    // AddressSanitizer keeps up to 256 MiB of freed memory back to catch late
    // uses; 16 MiB still catches them and lets a test see the server's own bound.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appends to what the caller has set: "a=1" becomes "a=1:quarantine_size_mb=16", and an unset
    // or empty variable gets no leading colon.
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=16";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent must give up its writing end, or a reader of the pipe would wait for ever after the
  // server has gone.
  if (logTo == Log::Pipe) {
    ::close(err[1]);
    logPipe_ = err[0];
  }
  std::string line;
  char c;
  // The 5 s count anew for each byte. The loop also ends when the server closes its output, as it
  // does by exiting early; the line is then empty or cut short and fails the prefix check.
  pollfd p{out[0], POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) {
    // No destructor runs for an object whose constructor throws, so the child is ended here.
    stop();
    throw std::runtime_error("qvr-box-server said '" + line + "'");
  }
  address_ = line.substr(prefix.size());
}

BoxServerProcess::~BoxServerProcess() {
  // Stopped first, so that the log pipe still has a reader while the server writes its last lines.
  stop();
  closeLogPipe();
}

void BoxServerProcess::closeLogPipe() {
  if (logPipe_ >= 0) ::close(logPipe_);
  // Makes a second call do nothing: the destructor closes again after a test has closed, and the
  // number may by then belong to another descriptor.
  logPipe_ = -1;
}

// SIGTERM ends the server cleanly: exit code 0, which a sanitizer's finding would change.
void BoxServerProcess::stop() {
  // Lets stop be called twice, and keeps 0 and -1 from kill, which would signal the whole process
  // group or every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string log;
    // this-> is needed because the local string hides the method.
    for (const std::string& line : this->log()) log += line + "\n";
    ADD_FAILURE() << "qvr-box-server ended with wait status " << status << ", its log:\n" << log;
  }
}

int BoxServerProcess::port() const { return std::stoi(address_.substr(address_.rfind(':') + 1)); }

// Reads the file afresh every 10 ms until it has atLeast lines. After 5 s it returns what there
// is, so a caller must check the size before it indexes.
std::vector<std::string> BoxServerProcess::log(std::size_t atLeast) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::ifstream in(root_ / "log.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    if (lines.size() >= atLeast || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

fs::path freshTestRoot() {
  const fs::path root =
      fs::path(::testing::TempDir()) / ("qvr_box_server_" + std::to_string(getpid()) + "_" +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Clears what an earlier process with the same id may have left.
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

// Binds to source with port 0, so the system picks the port and the server sees source as the
// peer. The caller owns the descriptor; -1 means failure, with nothing left open.
int connectFrom(int port, const char* source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || ::inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
      (ntohl(from.sin_addr.s_addr) >> 24) != 127 ||  // loopback only, ever
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

std::string exchange(int port, const std::string& bytes, const char* source) {
  const int fd = connectFrom(port, source);
  if (fd < 0) throw std::runtime_error("connect");
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char chunk[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls in steps of 50 ms so that the deadline is checked even when nothing arrives. It bounds
  // the whole exchange, after which the answer so far is returned.
  for (pollfd p{fd, POLLIN, 0}; std::chrono::steady_clock::now() < deadline;) {
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

long processStatus(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(field) + ":";
  // A line such as "VmRSS:   1234 kB" gives 1234: stol skips the blanks and stops before the unit.
  // A process that is gone or a field not found gives -1.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

}  // namespace qvr::test
