#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The answer to one box request.
struct BoxAnswer {
  int status = 200;
  std::string body;
  std::string note;  // for the log: the file served, or why none was
};

// The box files of a directory: DIR/<SYMBOL>.txt for every interval, and
// DIR/<INTERVAL>/<SYMBOL>.txt where one interval has levels of its own.
class BoxStore {
 public:
  // dir must name an existing directory.
  explicit BoxStore(const std::filesystem::path& dir);

  // The reply for a safe symbol (see isSafeSymbol): 200 with the boxes, 404
  // when no file names the symbol, 403 for a file that leads outside the
  // directory, 500 for a file that is not a box file.
  BoxAnswer answer(const std::string& symbol, int32_t interval, std::size_t boxesPerLine) const;

 private:
  std::filesystem::path dir_;  // canonical
};

inline constexpr std::uintmax_t kMaxBoxFileBytes = 64 * 1024;
