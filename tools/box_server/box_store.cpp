/*
 * Turns a symbol and an interval into a reply, reading the file anew for each request. The
 * interval's own directory is tried first, then the shared file. The path found is resolved
 * through its links and must lie inside dir_ before it is opened; each failure becomes a refusal
 * with its own status and log note.
 */
#include "box_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "box_file.h"

namespace fs = std::filesystem;

namespace {

// Bodies of the refusals: plain text without a colon, so the library stores nothing from them.
BoxAnswer refusal(int status, std::string body, std::string note) {
  return BoxAnswer{status, std::move(body) + "\n", std::move(note)};
}

bool isInside(const fs::path& file, const fs::path& dir) {
  // Compares whole path components, so /a/boxes2 is not inside /a/boxes. Both paths must be
  // canonical.
  const auto [d, f] = std::mismatch(dir.begin(), dir.end(), file.begin(), file.end());
  return d == dir.end();
}

}  // namespace

BoxStore::BoxStore(const fs::path& dir) : dir_(fs::canonical(dir)) {}

BoxAnswer BoxStore::answer(const std::string& symbol, int32_t interval, std::size_t boxesPerLine) const {
  const std::string name = symbol + ".txt";
  std::error_code ec;
  fs::path file = dir_ / std::to_string(interval) / name;
  // symlink_status does not follow the link, so a dangling one counts as found and ends as 403,
  // not 404.
  if (!fs::exists(fs::symlink_status(file, ec))) file = dir_ / name;
  if (!fs::exists(fs::symlink_status(file, ec))) return refusal(404, "no boxes for this symbol", "no file " + name);

  const fs::path relative = file.lexically_relative(dir_);
  const fs::path real = fs::canonical(file, ec);
  if (ec || !isInside(real, dir_))
    return refusal(403, "forbidden", relative.string() + " leads outside the directory or nowhere");
  if (!fs::is_regular_file(real, ec) || fs::file_size(real, ec) > kMaxBoxFileBytes || ec)
    return refusal(500, "box file unreadable", relative.string() + " is not a regular file of at most 64 KiB");

  std::ifstream in(real, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<BoxText> boxes;
  std::string error;
  if (!in || !parseBoxFile(text.str(), boxes, error))
    return refusal(500, "box file unreadable", relative.string() + ": " + (error.empty() ? "cannot read" : error));
  return BoxAnswer{200, boxReply(boxes, boxesPerLine), relative.string()};
}
