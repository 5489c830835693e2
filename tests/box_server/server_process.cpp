/*
 * Runs the server as a child process and talks to it over plain sockets. The constructor forks,
 * sends the child's standard error to log.txt and waits for the first line on its standard output,
 * which carries the address that port() later takes apart. Tests then send raw bytes with exchange
 * and read the log file back, and the destructor stops the child and checks how it ended.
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

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace qvr::test {

namespace fs = std::filesystem;

BoxServerProcess::BoxServerProcess(const fs::path& root, const std::vector<std::string>& extraArgs) : root_(root) {
  fs::create_directories(boxes());
  // Port 0 lets the system pick a free port, which is why the address must be read from the
  // server's output.
  std::vector<std::string> args = {QVR_BOX_SERVER_PROGRAM, "--dir", boxes().string(), "--listen", "127.0.0.1:0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int err = ::open((root_ / "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  // The wait is up to 5 seconds for each byte. A time-out or an early end of the child leaves a
  // line without the prefix or cut short.
  pollfd p{out[0], POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) {
    // A constructor that throws gets no destructor call, so the child has to be ended and reaped
    // here.
    stop();
    throw std::runtime_error("qvr-box-server said '" + line + "'");
  }
  address_ = line.substr(prefix.size());
}

BoxServerProcess::~BoxServerProcess() { stop(); }

// SIGTERM ends the server cleanly: exit code 0, which a sanitizer's finding would change.
void BoxServerProcess::stop() {
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string log;
    for (const std::string& line : this->log()) log += line + "\n";
    ADD_FAILURE() << "qvr-box-server ended with wait status " << status << ", its log:\n" << log;
  }
}

int BoxServerProcess::port() const { return std::stoi(address_.substr(address_.rfind(':') + 1)); }

std::vector<std::string> BoxServerProcess::log() const {
  std::ifstream in(root_ / "log.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string exchange(int port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("connect");
  }
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char chunk[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (pollfd p{fd, POLLIN, 0}; std::chrono::steady_clock::now() < deadline;) {
    // Short waits let the loop look at the deadline again even when the server sends nothing.
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

}  // namespace qvr::test
