// qvr-box-server: answers the box requests of SWINGRSI (full and single-box
// builds) from box files in a directory, so that QVR_BOX_SERVER has somewhere
// to point.
#include <csignal>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

#include "http_server.h"

namespace {

// The only link between the signal handler and serve, which reads it before each poll.
std::atomic<bool> stopping{false};

// Does no more than store a flag, since locking, allocating or writing to a stream is not allowed
// in a signal handler.
void onSignal(int) { stopping = true; }

// The defaults and limits in this text are written out by hand, so a change to ServerLimits, to
// main's listen default or to the limits on boxes and symbols has to be repeated here.
void printUsage(std::ostream& out) {
  out << "usage: qvr-box-server --dir DIR [--listen HOST:PORT] [--max-connections N] [--timeout-ms N]\n"
         "  --dir DIR             directory of box files\n"
         "  --listen HOST:PORT    address to serve (default 127.0.0.1:8080; port 0 picks a free one)\n"
         "  --max-connections N   requests served at once, more get 503 (default 64)\n"
         "  --timeout-ms N        time to receive a whole request, and for each send (default 5000)\n"
         "\n"
         "Answers GET /test/box2.php?symbol=S&interval=N with one line of five boxes and\n"
         "/test/box.php?symbol=S&interval=N with box 1 alone, from the file DIR/N/S.txt where it\n"
         "exists, otherwise DIR/S.txt. A symbol without a file gets 404, which stores no box; a\n"
         "symbol that cannot name a file (empty, over 200 bytes, holding '/', '\\', '..' or a control\n"
         "byte) gets 400. The first line on standard output is \"listening on HOST:PORT\"; every\n"
         "request is logged on standard error. SIGINT or SIGTERM stops the server.\n"
         "\n"
         "A box file holds one box a line, at most five, box 1 first:\n"
         "  LEVEL1:LEVEL2:LEVEL3:MARKER\n"
         "three price levels and a marker that makes the box present when it is greater than 0 (its\n"
         "integer part is what SWINGRSI publishes). Blank lines and lines starting with '#' are\n"
         "skipped. Example, DIR/ES.txt:\n"
         "  # ES: a resistance zone above, a support zone below\n"
         "  4520:4510:4500:1\n"
         "  4420:4410:4400:2\n"
         "Point the library at the server with QVR_BOX_SERVER=127.0.0.1:8080 and set SWINGRSI's\n"
         "parameter 3 to 1 to download the boxes of the instance's symbol.\n";
}

// The whole text must be the number: "10x" fails because parsing stops at the x, and "-5" parses
// but fails the lower bound. out may have been written even when the result is false.
bool parseCount(const std::string& text, long low, long high, long& out) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && out >= low && out <= high;
}

// Returns the exit code for main to pass on: 2 for a wrong command line, while failures after that
// give 1.
int usageError(const std::string& message) {
  std::cerr << "qvr-box-server: " << message << " (see --help)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, listen = "127.0.0.1:8080";
  ServerLimits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      printUsage(std::cout);
      return 0;
    }
    // Tested before the name is looked up, so an unknown option in last place is reported as
    // needing a value.
    if (i + 1 >= argc) return usageError(a.starts_with("--") ? "option " + a + " needs a value" : "unknown argument " + a);
    // The next argument is the value whatever it looks like: "--dir --help" names a directory
    // called --help.
    const std::string v = argv[++i];
    long n = 0;
    if (a == "--dir") {
      dir = v;
    } else if (a == "--listen") {
      listen = v;
    } else if (a == "--max-connections") {
      if (!parseCount(v, 1, 10000, n)) return usageError("--max-connections takes 1 to 10000, got '" + v + "'");
      limits.maxConnections = static_cast<int>(n);
    } else if (a == "--timeout-ms") {
      // The upper bound also keeps the timeout within the int that poll takes.
      if (!parseCount(v, 1, 600000, n)) return usageError("--timeout-ms takes 1 to 600000, got '" + v + "'");
      limits.timeout = std::chrono::milliseconds(n);
    } else {
      return usageError("unknown option " + a);
    }
  }
  if (dir.empty()) return usageError("--dir DIR is required");
  std::error_code ec;
  // Checked here to give a plain message; the store's constructor would throw for a missing
  // directory. With ec a failed lookup counts as not a directory instead of throwing.
  if (!std::filesystem::is_directory(dir, ec)) {
    std::cerr << "qvr-box-server: " << dir << ": not a directory\n";
    return 1;
  }

  try {
    // The server keeps a reference to the store, so the store is declared first and destroyed
    // last.
    const BoxStore store(dir);
    BoxHttpServer server(store, limits, std::cerr);
    std::string error;
    if (!server.listen(listen, error)) {
      std::cerr << "qvr-box-server: " << error << "\n";
      return 1;
    }
    // Installed before the line below is printed, so that a program waiting for that line can send
    // SIGTERM at once and still get an orderly stop.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // endl flushes, which matters when standard output is a pipe, and address() shows the real
    // port when 0 was asked for.
    std::cout << "listening on " << server.address() << std::endl;
    server.serve(stopping);
  } catch (const std::exception& e) {
    std::cerr << "qvr-box-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
