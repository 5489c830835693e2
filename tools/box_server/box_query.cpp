/*
 * Splits a request target into path and query, takes the number of boxes per line from the path,
 * and collects symbol and interval from the percent-decoded pairs. The outcome is one struct with
 * status 200 on success; a refusal carries a status and a reason, its other fields left at their
 * defaults. The symbol is checked last and in decoded form, so that an encoded slash is judged as
 * the slash it becomes.
 */
#include "box_query.h"

#include <charconv>

#include "net/box_request.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

BoxQuery refused(int status, std::string problem) {
  BoxQuery q;
  q.status = status;
  q.problem = std::move(problem);
  return q;
}

// A positive decimal without sign or leading zeros, as the library writes it.
bool parseInterval(std::string_view text, int32_t& out) {
  if (text.empty() || text[0] < '1' || text[0] > '9') return false;
  // A value above 2147483647 is reported as out of range instead of wrapping, and the pointer test
  // refuses trailing characters, as in "5m".
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

bool percentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside text: "%4" has i + 2 == size and is refused, while "%41" gives 4
    // * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool isSafeSymbol(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > kMaxSymbolBytes || symbol.find("..") != std::string_view::npos) return false;
  for (const char c : symbol) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20;
    // as unsigned they pass, so UTF-8 names are accepted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

BoxQuery parseBoxTarget(std::string_view target) {
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  std::size_t boxesPerLine = 0;
  for (const std::size_t n : {std::size_t{1}, std::size_t{5}})
    if (path == qvr::boxRequestPath(n)) boxesPerLine = n;
  if (boxesPerLine == 0) return refused(404, "no such path");
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  BoxQuery q;
  q.boxesPerLine = boxesPerLine;
  bool haveSymbol = false, haveInterval = false;
  // start may equal the query's size, so an empty query passes once as an empty pair, matches
  // neither key and ends as "no symbol".
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t amp = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, amp - start);
    start = amp + 1;
    const std::size_t eq = pair.find('=');
    std::string key, value;
    // Decoding comes after the split at '&' and '=', so "%26" and "%3D" inside a value stay part
    // of it. Pairs with other keys are ignored, but must still decode.
    if (!percentDecode(pair.substr(0, eq), key) ||
        !percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), value))
      return refused(400, "bad percent-encoding");
    if (key == "symbol" || key == "interval") {
      bool& seen = key == "symbol" ? haveSymbol : haveInterval;
      if (seen) return refused(400, key + " given twice");
      seen = true;
      if (key == "symbol")
        q.symbol = std::move(value);
      else if (!parseInterval(value, q.interval))
        return refused(400, "interval is not a positive number");
    }
  }
  if (!haveSymbol || !haveInterval) return refused(400, haveSymbol ? "no interval" : "no symbol");
  if (!isSafeSymbol(q.symbol)) return refused(400, "symbol cannot name a file");
  return q;
}
