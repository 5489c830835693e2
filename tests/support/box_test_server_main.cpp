// qvr_box_test_server: serves one scripted box reply on 127.0.0.1 for tests
// that run outside this process (a Windows build under wine, say).
//
//   qvr_box_test_server [--status N] [--body TEXT | --body-file FILE]
//                       [--piece-size N] [--pause-ms N] [--redirect-to PATH]
//                       [--declared-length N] [--stall] [--never-answer]
//
// Prints "127.0.0.1:<port>" on the first line, then "REQUEST <request line>"
// and "HEADER <name>: <value>" lines for every request it receives. Serves
// until its standard input is closed.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/box_test_server.h"

using namespace qvr::test;

namespace {

int usage() {
  std::cerr << "usage: qvr_box_test_server [--status N] [--body TEXT | --body-file FILE] [--piece-size N]\n"
               "       [--pause-ms N] [--redirect-to PATH] [--declared-length N] [--stall] [--never-answer]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 200;
  std::string body;
  std::size_t pieceSize = 0;
  long declaredLength = -1;
  std::string redirect;
  ScriptedReply script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--stall") {
      script.holdOpen = true;
    } else if (arg == "--never-answer") {
      script.answer = false;
    } else if (!hasValue) {
      return usage();
    } else if (arg == "--status") {
      status = std::atoi(argv[++i]);
    } else if (arg == "--body") {
      body = argv[++i];
    } else if (arg == "--body-file") {
      std::ifstream in(argv[++i], std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      body = text.str();
    } else if (arg == "--piece-size") {
      pieceSize = static_cast<std::size_t>(std::atol(argv[++i]));
    } else if (arg == "--pause-ms") {
      script.pause = std::chrono::milliseconds(std::atol(argv[++i]));
    } else if (arg == "--redirect-to") {
      redirect = argv[++i];
    } else if (arg == "--declared-length") {
      declaredLength = std::atol(argv[++i]);
    } else {
      return usage();
    }
  }

  // With a declared length beyond the body, the reply stops in the middle.
  const std::string response =
      httpHead(status, declaredLength >= 0 ? static_cast<std::size_t>(declaredLength) : body.size()) + body;
  script.pieces = pieceSize > 0 ? cutIntoPieces(response, pieceSize) : std::vector<std::string>{response};
  std::vector<ScriptedReply> replies;
  if (!redirect.empty()) replies.push_back(reply(302, "", "Location: " + redirect + "\r\n"));
  replies.push_back(script);

  BoxTestServer server(replies);
  std::cout << server.address() << std::endl;
  std::size_t reported = 0;
  for (;;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 50) > 0) {
      char c;
      if (::read(STDIN_FILENO, &c, 1) <= 0) break;
    }
    const std::vector<SeenRequest> seen = server.requests();
    for (; reported < seen.size(); ++reported) {
      std::cout << "REQUEST " << seen[reported].requestLine << "\n";
      for (const auto& [name, value] : seen[reported].headers) std::cout << "HEADER " << name << ": " << value << "\n";
      std::cout.flush();
    }
  }
  return 0;
}
