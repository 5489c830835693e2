// qvr-box-server: answers the box requests of SWINGRSI (full and single-box
// builds) from box files in a directory, so that QVR_BOX_SERVER has somewhere
// to point.
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <csignal>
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

constexpr const char* kAbout =
    "Answers GET /test/box2.php?symbol=S&interval=N with one line of five boxes and\n"
    "/test/box.php?symbol=S&interval=N with box 1 alone, from the file DIR/N/S.txt where it\n"
    "exists, otherwise DIR/S.txt. A symbol without a file gets 404, which stores no box; a\n"
    "symbol that cannot name a file (empty, over 200 bytes, holding '/', '\\', '..' or a control\n"
    "byte) gets 400. The first line on standard output is \"listening on HOST:PORT\"; every\n"
    "request is logged on standard error (when that stream blocks, lines are dropped and their\n"
    "count logged later). SIGINT or SIGTERM stops the server.\n"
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

// A whole number from low to high, said plainly when it is not.
CLI::Validator countIn(long low, long high) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long n = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (!text.empty() && ec == std::errc() && ptr == text.data() + text.size() && n >= low && n <= high) return "";
        return "takes " + std::to_string(low) + " to " + std::to_string(high) + ", got '" + text + "'";
      },
      "", "");
}

std::string withDefault(const std::string& what, const std::string& value) { return what + " (default " + value + ")"; }

// Returns the exit code for main to pass on: 2 for a wrong command line, while failures after that
// give 1.
int usageError(const std::string& message) {
  std::cerr << "qvr-box-server: " << message << " (see --help)\n";
  return 2;
}

// Every connection is a descriptor: the soft limit is raised as far as the
// hard one allows, and the bound lowered to what fits, with a word why.
void fitOpenFiles(ServerLimits& limits) {
  constexpr rlim_t kSpare = 32;  // listener, epoll, standard streams, box files
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(limits.maxConnections) + kSpare;
  if (files.rlim_cur < wanted) {
    files.rlim_cur = std::min(wanted, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < wanted) {
    limits.maxConnections = static_cast<int>(std::max<rlim_t>(files.rlim_cur, kSpare + 1) - kSpare);
    std::cerr << "qvr-box-server: open files are limited to " << files.rlim_cur << ", so at most "
              << limits.maxConnections << " connections are held\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, listen = "127.0.0.1:8080";
  ServerLimits limits;
  long timeoutMs = limits.timeout.count();

  CLI::App app("", "qvr-box-server");
  app.allow_extras();  // reported below, one at a time
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.get_formatter()->label("Usage", "usage");
  app.get_formatter()->column_width(24);
  app.footer(kAbout);
  app.add_option("--dir", dir, "directory of box files")->required()->type_name("DIR");
  app.add_option("--listen", listen, withDefault("address to serve", listen) + "; port 0 picks a free one")
      ->type_name("HOST:PORT");
  app.add_option("--max-connections", limits.maxConnections,
                 withDefault("connections held at once, idle ones too; more wait to be accepted",
                             std::to_string(limits.maxConnections)))
      ->type_name("N")
      ->check(countIn(1, 100000));
  app.add_option(
         "--max-per-peer", limits.maxPerPeer,
         withDefault("connections held at once from one address; more get 503", std::to_string(limits.maxPerPeer)))
      ->type_name("N")
      ->check(countIn(1, 100000));
  app.add_option(
         "--timeout-ms", timeoutMs,
         withDefault("time for a whole request to arrive, and for its answer to leave", std::to_string(timeoutMs)))
      ->type_name("N")
      ->check(countIn(1, 600000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return usageError(e.what());
  }
  if (const auto extra = app.remaining(); !extra.empty())
    return usageError((extra[0].starts_with("-") ? "unknown option " : "unknown argument ") + extra[0]);
  limits.timeout = std::chrono::milliseconds(timeoutMs);

  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::cerr << "qvr-box-server: " << dir << ": not a directory\n";
    return 1;
  }
  fitOpenFiles(limits);
  try {
    const BoxStore store(dir);
    RequestLog log(STDERR_FILENO);
    BoxHttpServer server(store, limits, log);
    std::string error;
    if (!server.listen(listen, error)) {
      std::cerr << "qvr-box-server: " << error << "\n";
      return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);  // a log reader gone ends the log, not the server
    std::cout << "listening on " << server.address() << std::endl;
    server.serve(stopping);
  } catch (const std::exception& e) {
    std::cerr << "qvr-box-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
