/*
 * Renders the catalog's warm-up rules as phrases for a reader and as fixed names for programs. For
 * an output that waits for an event, warmupText joins up to three counts: which occurrence is
 * meant, from which bar occurrences count, and which bar after it is needed. countText spells each
 * count with the key's parameter names.
 */
#include "warmup_text.h"

namespace {

using qvr::WarmupCount;
using qvr::WarmupEvent;

std::string paramName(const qvr::KeyInfo& key, int index) {
  const qvr::ParamInfo* p = qvr::findParam(key.params, index);
  return p != nullptr ? p->name : "parameter " + std::to_string(index);
}

std::string countText(const qvr::KeyInfo& key, const WarmupCount& c) {
  std::string terms;
  int count = 0;
  for (size_t i = 0; i < c.params.size(); ++i) {
    const int p = c.params[i];
    // A negative entry is an empty slot, not a parameter.
    if (p < 0) continue;
    std::string term = paramName(key, p);
    if (c.high > 0) term += " (as " + std::to_string(c.low) + ".." + std::to_string(c.high) + ")";
    // With a parameter "length" listed twice and an offset of -1, the first pass gives "length",
    // the second "2 x length", and the result is "2 x length - 1". In a maximum both entries stay
    // listed.
    if (i > 0 && p == c.params[i - 1] && !c.largest) {  // a term taken twice
      terms = "2 x " + terms;
      continue;
    }
    terms += (count++ ? c.largest ? ", " : " + " : "") + term;
  }
  // Without parameters the count is the bare offset, which warmupText relies on to spot small
  // fixed numbers.
  if (count == 0) return std::to_string(c.offset);
  if (c.largest) terms = "max(" + terms + ")";
  if (c.offset > 0) terms += " + " + std::to_string(c.offset);
  if (c.offset < 0) terms += " - " + std::to_string(-c.offset);
  return terms;
}

const char* eventText(WarmupEvent e) {
  switch (e) {
    case WarmupEvent::None: return "";
    case WarmupEvent::NewDate: return "new date";
    case WarmupEvent::Swing: return "swing of at least signal_level";
    case WarmupEvent::RangeEnd: return "range end (a new date in mode 0, a swing in mode 1)";
    case WarmupEvent::WindowSwings: return "bar where both window ends are recorded swings (never when both are 0)";
    case WarmupEvent::Download: return "completed box download";
  }
  return "";
}

// True only for a count fixed at 0. One that names a parameter is not zero here, whatever the
// parameter's value.
bool isZero(const WarmupCount& c) {
  for (const int p : c.params)
    if (p >= 0) return false;
  return c.offset == 0;
}

}  // namespace

const char* warmupEventName(WarmupEvent e) {
  switch (e) {
    case WarmupEvent::None: return "none";
    case WarmupEvent::NewDate: return "new_date";
    case WarmupEvent::Swing: return "swing";
    case WarmupEvent::RangeEnd: return "range_end";
    case WarmupEvent::WindowSwings: return "window_swings";
    case WarmupEvent::Download: return "download";
  }
  return "";
}

std::string warmupText(const qvr::KeyInfo& key, const qvr::Warmup& w) {
  if (w.event == WarmupEvent::None) return isZero(w.bars) ? "bar 1" : "bar " + countText(key, w.bars);
  static const char* const kOrdinals[] = {"", "the first ", "the second ", "the third "};
  const std::string count = countText(key, w.events);
  // Only the bare digits 1 to 3 become ordinals: "2" gives "the second new date", while "4" gives
  // "new date no. 4". The range test also keeps the kOrdinals index within bounds.
  const bool plain = count.size() == 1 && count[0] >= '1' && count[0] <= '3';
  std::string text = plain ? kOrdinals[count[0] - '0'] + std::string(eventText(w.event))
                           : std::string(eventText(w.event)) + " no. " + count;
  if (!isZero(w.from)) text += " at bar " + countText(key, w.from) + " or later";
  // With one new date and a fixed count of 5 bars, the text is "the first new date, then its bar
  // 5".
  if (!isZero(w.bars)) text += ", then its bar " + countText(key, w.bars);
  return text;
}
