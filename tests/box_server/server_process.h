#pragma once

// The qvr-box-server program run by a test: started on 127.0.0.1 at a free
// port over a directory of its own, stopped with SIGTERM at the end, when it
// must exit with code 0.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qvr::test {

class BoxServerProcess {
 public:
  // Serves root/boxes; extraArgs go on the command line after --dir and --listen.
  BoxServerProcess(const std::filesystem::path& root, const std::vector<std::string>& extraArgs = {});
  ~BoxServerProcess();
  BoxServerProcess(const BoxServerProcess&) = delete;
  BoxServerProcess& operator=(const BoxServerProcess&) = delete;

  const std::string& address() const { return address_; }  // "127.0.0.1:PORT"
  int port() const;
  std::filesystem::path boxes() const { return root_ / "boxes"; }
  // The log lines written so far.
  std::vector<std::string> log() const;

 private:
  void stop();

  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::string address_;
};

// Sends bytes to 127.0.0.1:port; returns all the server answered until it
// closed the connection, or until 5 seconds passed.
std::string exchange(int port, const std::string& bytes);

}  // namespace qvr::test
