// Runs one box download with the library's own client (WinINet on Windows) and
// prints its result and the box slots, for box_download_test.py. The server comes
// from QVR_BOX_SERVER as for any download.
//
// usage: box_download_client SYMBOL_HEX INTERVAL
//
// Each slot starts at values no reply here sends, so a slot the download leaves
// alone shows.
#include <array>
#include <cstdio>

#include "core/build.h"
#include "download_report.h"
#include "net/box_download.h"

namespace {

constexpr std::size_t kSlotCount = qvr::kBuild == qvr::Build::Full ? 5 : 1;

}  // namespace

int main(int argc, char** argv) {
  std::string symbol;
  int32_t interval = 0;
  if (argc != 3 || !decodeHex(argv[1], symbol) || !parseWholeInt(argv[2], interval)) {
    std::fprintf(stderr, "usage: box_download_client SYMBOL_HEX INTERVAL\n");
    return 2;
  }

  std::array<std::array<double, 3>, kSlotCount> levels{};
  std::array<int32_t, kSlotCount> markers{};
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    markers[k] = -100 - static_cast<int32_t>(k);
    for (std::size_t l = 0; l < 3; ++l) levels[k][l] = -1000.25 * static_cast<double>(l + 1) - static_cast<double>(k);
  }
  const int result = qvr::downloadBoxLevels(symbol.c_str(), interval, qvr::BoxSlots(levels, markers));

  std::vector<ReportedBox> boxes(kSlotCount);
  for (std::size_t k = 0; k < kSlotCount; ++k) boxes[k] = {markers[k], {levels[k][0], levels[k][1], levels[k][2]}};
  printReport(result, boxes);
  return 0;
}
