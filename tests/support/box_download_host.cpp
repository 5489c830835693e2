// Runs one box download as a host does: loads a library, creates a SWINGRSI
// instance for the symbol, requests the download (parameter 3) with the interval
// (parameter 4) and feeds one bar, whose calculation downloads the boxes. Prints
// the set-bar result, the boxes read back through the outputs and how long the
// set-bar call took, for box_download_test.py (Windows) and
// hostile_download_test.py (both platforms). The server comes from
// QVR_BOX_SERVER, the deadline from QVR_BOX_DEADLINE_MS.
//
// usage: box_download_host LIBRARY BOX_COUNT SYMBOL_HEX INTERVAL
#include <chrono>
#include <cstdio>
#include <string>

#include "download_report.h"
#include "library_calls.h"

int main(int argc, char** argv) {
  std::string symbol;
  int32_t boxCount = 0;
  int32_t interval = 0;
  if (argc != 5 || !parseWholeInt(argv[2], boxCount) || boxCount < 0 || boxCount > 5 || !decodeHex(argv[3], symbol) ||
      !parseWholeInt(argv[4], interval)) {
    std::fprintf(stderr, "usage: box_download_host LIBRARY BOX_COUNT SYMBOL_HEX INTERVAL\n");
    return 2;
  }
  QvrLibrary lib;
  std::string error;
  if (!loadQvrLibrary(argv[1], lib, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const int id = lib.init("box_download_host", "SWINGRSI", symbol.c_str());
  if (id < 0) {
    std::fprintf(stderr, "the library does not serve SWINGRSI\n");
    return 2;
  }
  lib.setParameter(id, 3, 1.0);
  lib.setParameter(id, 4, interval);
  const auto start = std::chrono::steady_clock::now();
  const int result = lib.setBar(id, 1, 20240102, 930, 10.0, 11.0, 9.0, 10.5, 100.0, 50.0);
  const auto took = std::chrono::steady_clock::now() - start;

  // Outputs 3 + 4k to 6 + 4k: marker, level 3, level 2 and level 1 of box k + 1.
  std::vector<ReportedBox> boxes(static_cast<std::size_t>(boxCount));
  for (int k = 0; k < boxCount; ++k) {
    ReportedBox& b = boxes[static_cast<std::size_t>(k)];
    b.marker = static_cast<int32_t>(lib.value(id, 3 + 4 * k));
    for (int l = 0; l < 3; ++l) b.levels[l] = lib.value(id, 6 + 4 * k - l);
  }
  printReport(result, boxes);
  std::printf("elapsed_ms %lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  return 0;
}
