#pragma once

// The qvr-box-server program run by a test: started on 127.0.0.1 at a free
// port over a directory of its own, stopped with SIGTERM at the end, when it
// must exit with code 0.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qvr::test {

class BoxServerProcess {
 public:
  // Where the server's standard error goes: a file that log() reads, or a
  // pipe whose reading end logPipe() gives, read only when the test says.
  enum class Log { File, Pipe };

  // Serves root/boxes; extraArgs go on the command line after --dir and --listen.
  BoxServerProcess(const std::filesystem::path& root, const std::vector<std::string>& extraArgs = {},
                   Log logTo = Log::File);
  ~BoxServerProcess();
  BoxServerProcess(const BoxServerProcess&) = delete;
  BoxServerProcess& operator=(const BoxServerProcess&) = delete;

  const std::string& address() const { return address_; }  // "127.0.0.1:PORT"
  int port() const;
  pid_t pid() const { return pid_; }
  std::filesystem::path boxes() const { return root_ / "boxes"; }
  // The log lines written so far, once there are at least atLeast of them
  // (the log is written apart from the answers), or after 5 seconds.
  std::vector<std::string> log(std::size_t atLeast = 0) const;
  int logPipe() const { return logPipe_; }
  void closeLogPipe();
  // Stops the server: SIGTERM, and its exit awaited.
  void stop();

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  int logPipe_ = -1;
  std::string address_;
};

// An empty directory for the running test, named by the process too, so that
// build trees testing at once do not share it.
std::filesystem::path freshTestRoot();

// Sends bytes to 127.0.0.1:port from the loopback address source; returns all
// the server answered until it closed the connection, or until 5 seconds passed.
std::string exchange(int port, const std::string& bytes, const char* source = "127.0.0.1");

// A TCP connection to 127.0.0.1:port from the loopback address source, left
// open; -1 when it cannot be made.
int connectFrom(int port, const char* source);

// A field of /proc/PID/status as a number ("Threads", "VmHWM" in KiB).
long processStatus(pid_t pid, const char* field);

}  // namespace qvr::test
