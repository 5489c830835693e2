/*
 * Gathers reply pieces in line_ until a line feed or NUL completes a line, then hands it to
 * parseBoxLine; finish, called after the last piece, handles an unterminated tail.
 */
#include "net/box_reply_reader.h"

#include "net/box_line_parser.h"

namespace qvr {

BoxReplyReader::BoxReplyReader(BoxSlots slots) : slots_(slots) { line_.reserve(kMaxLineLength); }

bool BoxReplyReader::feed(std::string_view piece) {
  while (!ended_ && !piece.empty()) {
    // The explicit length 2 keeps the NUL in the search set; without it the literal would stop at
    // the line feed.
    const std::size_t stop = piece.find_first_of(std::string_view("\n\0", 2));
    const std::string_view part = piece.substr(0, stop);
    // Once set, overlong_ discards the rest of the line, across pieces too, until endLine clears
    // it.
    if (overlong_ || line_.size() + part.size() > kMaxLineLength)
      overlong_ = true;
    else
      line_.append(part);
    if (stop == std::string_view::npos) break;
    ended_ = piece[stop] == '\0';
    endLine();
    piece.remove_prefix(stop + 1);
  }
  return !ended_;
}

void BoxReplyReader::finish() {
  if (!ended_) endLine();
  ended_ = true;
}

void BoxReplyReader::endLine() {
  if (!overlong_) parseBoxLine(line_, slots_);
  line_.clear();
  overlong_ = false;
}

}  // namespace qvr
