// qvr-box-server's command line: help, and the errors that keep it from starting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// status is an exit code, or -1 when the shell that ran the command did not exit normally.
struct ServerRun {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// args is shell text, not a list: a caller puts several arguments in one string and quotes paths
// itself. Output goes to files, and std::system returns only once the command has ended, so both
// files are complete when slurp reads them.
ServerRun runServer(const std::string& args) {
  const fs::path dir = fs::path(::testing::TempDir());
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Named by the process too, so that build trees testing at once do not share them.
  const std::string name = "qvr_box_server_" + std::to_string(getpid()) + "_" + test;
  const fs::path out = dir / (name + "_out.txt"), err = dir / (name + "_err.txt");
  // A server that starts after all ends by the time-out, as a failure of the test.
  const std::string cmd = std::string("timeout 10 '") + QVR_BOX_SERVER_PROGRAM + "' " + args + " </dev/null >'" +
                          out.string() + "' 2>'" + err.string() + "'";
  // std::system returns a wait status, not an exit code: an exit with 2 arrives as 512 on Linux,
  // from which WEXITSTATUS takes the 2. When the time-out has to end the server, timeout exits
  // with 124, which equals no status expected here.
  const int raw = std::system(cmd.c_str());
  ServerRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

TEST(BoxServerCommandLine, HelpExplainsTheFileFormatWithAnExample) {
  const ServerRun r = runServer("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"--dir DIR", "--max-connections N", "(default 4096)", "--max-per-peer N", "(default 64)",
                           "LEVEL1:LEVEL2:LEVEL3:MARKER", "DIR/N/S.txt", "DIR/S.txt", "4520:4510:4500:1", "404", "400"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST(BoxServerCommandLine, BadArgumentsStopItWithOneLine) {
  const std::string dir = ::testing::TempDir();
  // Status 2 is expected for options that are missing, unknown or out of range, 1 for a directory
  // or listen address that cannot be used. The last case names an address reserved for
  // documentation, which a machine does not normally have, so binding to it fails.
  const struct {
    std::string args;
    int status;
    const char* error;
  } cases[] = {
      {"", 2, "--dir is required"},
      {"--dir", 2, "--dir: 1 required DIR missing"},
      {"--dir '" + dir + "' --port 1", 2, "unknown option --port"},
      {"--dir '" + dir + "' stray", 2, "unknown argument stray"},
      {"--dir '" + dir + "' --max-connections 0", 2, "--max-connections: takes 1 to 100000, got '0'"},
      {"--dir '" + dir + "' --max-per-peer 100001", 2, "--max-per-peer: takes 1 to 100000, got '100001'"},
      {"--dir '" + dir + "' --timeout-ms 5s", 2, "--timeout-ms: takes 1 to 600000, got '5s'"},
      {"--dir '" + dir + "/no-such-dir'", 1, "no-such-dir: not a directory"},
      {"--dir '" + dir + "' --listen 127.0.0.1", 1, "--listen takes HOST:PORT"},
      {"--dir '" + dir + "' --listen 127.0.0.1:99999", 1, "--listen takes HOST:PORT"},
      {"--dir '" + dir + "' --listen :8080", 1, "--listen takes HOST:PORT"},
      {"--dir '" + dir + "' --listen 192.0.2.1:0", 1, "cannot listen at 192.0.2.1:0"},
  };
  for (const auto& c : cases) {
    const ServerRun r = runServer(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    // With position 0, rfind can match only at the very start, so the prefix must open the error
    // text.
    EXPECT_EQ(r.err.rfind("qvr-box-server: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

}  // namespace
