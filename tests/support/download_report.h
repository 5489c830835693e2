#pragma once

// What the download clients share: reading their arguments and printing
// the result and the boxes in the form box_download_test.py reads.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct ReportedBox {
  int32_t marker = 0;
  double levels[3] = {};  // level 1, 2, 3
};

// The bytes whose hexadecimal form hex is (so that any byte can reach a request).
inline bool decodeHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned byte = 0;
    const auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
    if (r.ec != std::errc() || r.ptr != hex.data() + i + 2) return false;
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

inline bool parseWholeInt(std::string_view text, int32_t& out) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "result R", then "box K MARKER LEVEL1 LEVEL2 LEVEL3" per box, numbers in their
// shortest exact form.
inline void printReport(int result, const std::vector<ReportedBox>& boxes) {
  auto text = [](double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  std::printf("result %d\n", result);
  for (std::size_t k = 0; k < boxes.size(); ++k)
    std::printf("box %d %d %s %s %s\n", static_cast<int>(k), boxes[k].marker, text(boxes[k].levels[0]).c_str(),
                text(boxes[k].levels[1]).c_str(), text(boxes[k].levels[2]).c_str());
}
