// Runs one box download with the library's own client (WinINet on Windows) and
// prints its result and the box slots, for box_download_test.py. The server comes
// from QVR_BOX_SERVER as for any download.
//
// usage: box_download_client SYMBOL_HEX INTERVAL
//   SYMBOL_HEX  the bytes of the symbol text in hexadecimal (any bytes reach the request)
//
// Prints "result R", then "box K MARKER LEVEL1 LEVEL2 LEVEL3" per slot. Each slot
// starts at values no reply here sends, so a slot the download leaves alone shows.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/build.h"
#include "net/box_download.h"

namespace {

constexpr std::size_t kSlotCount = qvr::kBuild == qvr::Build::Full ? 5 : 1;

bool decodeHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned byte = 0;
    const auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
    if (r.ec != std::errc() || r.ptr != hex.data() + i + 2) return false;
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

std::string text(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string symbol;
  int32_t interval = 0;
  const std::string_view intervalText = argc == 3 ? argv[2] : "";
  const auto parsed = std::from_chars(intervalText.data(), intervalText.data() + intervalText.size(), interval);
  if (argc != 3 || !decodeHex(argv[1], symbol) || parsed.ec != std::errc() || intervalText.empty() ||
      parsed.ptr != intervalText.data() + intervalText.size()) {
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

  std::printf("result %d\n", result);
  for (std::size_t k = 0; k < kSlotCount; ++k)
    std::printf("box %d %d %s %s %s\n", static_cast<int>(k), markers[k], text(levels[k][0]).c_str(), text(levels[k][1]).c_str(),
                text(levels[k][2]).c_str());
  return 0;
}
