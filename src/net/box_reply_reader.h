#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/box_slots.h"

namespace qvr {

// Cuts a reply body that arrives in pieces of any size into lines and parses
// each line whole into the box slots, wherever the piece boundaries fall. A
// line may be as long as one read (kMaxLineLength bytes before its line feed);
// a longer one is dropped rather than parsed in parts. The reply text ends at
// its first NUL byte.
class BoxReplyReader {
 public:
  static constexpr std::size_t kMaxLineLength = 100023;

  // Reserves room for one line (throws std::bad_alloc when there is none).
  explicit BoxReplyReader(BoxSlots slots);

  // Parses the lines that piece completes and keeps its unfinished last line.
  // Returns false once the text has ended at a NUL byte; later pieces are ignored.
  bool feed(std::string_view piece);

  // Parses the last line of a body that does not end in a line feed.
  void finish();

 private:
  void endLine();

  BoxSlots slots_;
  std::string line_;
  bool overlong_ = false;
  bool ended_ = false;
};

}  // namespace qvr
