// Feeds any bytes to the box reply reader as a body, cut into pieces of a size
// the input chooses, for five boxes and one box a line. A finding is a crash, a
// sanitizer report, a result that depends on where the pieces were cut, or a
// field that parseNumber reads differently from a classic-locale stream.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

#include "net/box_line_parser.h"
#include "net/box_reply_reader.h"
#include "net/box_slots.h"

namespace {

template <std::size_t N>
struct Boxes {
  std::array<std::array<double, 3>, N> levels{};
  std::array<int32_t, N> markers{};
  bool operator==(const Boxes& o) const {
    return std::memcmp(levels.data(), o.levels.data(), sizeof levels) == 0 && markers == o.markers;
  }
};

template <std::size_t N>
Boxes<N> read(std::string_view body, std::size_t pieceSize) {
  Boxes<N> b;
  qvr::BoxReplyReader reader(qvr::BoxSlots(b.levels, b.markers));
  for (std::size_t at = 0; at < body.size(); at += pieceSize)
    if (!reader.feed(body.substr(at, pieceSize))) break;
  reader.finish();
  return b;
}

double streamExtraction(std::string_view field) {
  std::istringstream in{std::string(field)};
  in.imbue(std::locale::classic());
  double value = 0.0;
  in >> value;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t pieceSize = 1 + data[0] % 64;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!(read<5>(body, pieceSize) == read<5>(body, body.size() + 1))) std::abort();
  if (!(read<1>(body, pieceSize) == read<1>(body, body.size() + 1))) std::abort();
  if (body.size() <= 64) {
    const double a = qvr::parseNumber(body), b = streamExtraction(body);
    if (std::memcmp(&a, &b, sizeof a) != 0) std::abort();
  }
  return 0;
}
