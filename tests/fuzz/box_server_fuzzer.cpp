// Feeds any bytes to the box server's readers: the first byte says how many of
// the rest are a request target, the others are a box file. A finding is a
// crash, a sanitizer report, an accepted query whose symbol could name a file
// outside the directory or does not survive the library's encoding, or a box
// file whose reply the library reads back as other numbers than the file's.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "box_file.h"
#include "box_query.h"
#include "net/box_line_parser.h"
#include "net/box_request.h"
#include "net/box_slots.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkQuery(std::string_view target) {
  std::string decoded;
  check(percentDecode(qvr::percentEncode(target), decoded) && decoded == target);
  const BoxQuery q = parseBoxTarget(target);
  if (q.status != 200) return;
  // What makes a name stay inside the directory, whatever else the rule refuses.
  const std::string& s = q.symbol;
  check(!s.empty() && s.size() <= kMaxSymbolBytes && s != ".." && s.find('/') == std::string::npos &&
        s.find('\0') == std::string::npos);
  check(q.interval > 0 && (q.boxesPerLine == 1 || q.boxesPerLine == 5));
  const std::string url = qvr::boxRequestUrl("h", qvr::boxRequestPath(q.boxesPerLine), q.symbol, q.interval);
  const BoxQuery again = parseBoxTarget(std::string_view(url).substr(url.find('/', 7)));
  check(again.status == 200 && again.symbol == q.symbol && again.interval == q.interval);
}

double number(const std::string& field) {
  double v = 0;
  std::from_chars(field.data(), field.data() + field.size(), v);
  return v;
}

template <std::size_t N>
void checkReply(const std::vector<BoxText>& boxes) {
  std::array<std::array<double, 3>, N> levels{};
  std::array<int32_t, N> markers{};
  const std::string reply = boxReply(boxes, N);
  for (std::size_t start = 0; start < reply.size();) {
    const std::size_t end = reply.find('\n', start);
    qvr::parseBoxLine(std::string_view(reply).substr(start, end - start), qvr::BoxSlots(levels, markers));
    start = end + 1;
  }
  for (std::size_t k = 0; k < N; ++k) {
    const double m = k < boxes.size() ? number(boxes[k].fields[3]) : 0.0;
    if (!(m > 0)) {
      check(markers[k] == 0 && levels[k] == std::array<double, 3>{});
      continue;
    }
    check(markers[k] == (m < 2147483648.0 ? static_cast<int32_t>(m) : INT32_MAX));
    for (std::size_t level = 0; level < 3; ++level) {
      const double expected = number(boxes[k].fields[level]);
      check(std::memcmp(&levels[k][level], &expected, sizeof expected) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = std::min<std::size_t>(data[0], bytes.size());
  checkQuery(bytes.substr(0, split));
  std::vector<BoxText> boxes;
  std::string error;
  if (parseBoxFile(bytes.substr(split), boxes, error)) {
    check(boxes.size() <= kMaxBoxesPerFile);
    checkReply<5>(boxes);
    checkReply<1>(boxes);
  } else {
    check(!error.empty());
  }
  return 0;
}
