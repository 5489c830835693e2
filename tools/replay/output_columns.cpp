/*
 * Chooses the outputs that become CSV columns and names them from the key table, and finds the
 * build a library path belongs to. An empty selection takes the declared outputs; otherwise the
 * comma-separated items are read left to right as numbers, ranges or names.
 */
#include "output_columns.h"

#include <charconv>

namespace {

std::string columnName(const qvr::KeyInfo& key, int index) {
  for (const auto& o : key.outputs) {
    if (index < o.first || index > o.last) continue;
    std::string name = o.name;
    // {j} becomes the position within the block: for outputs 100-110 named "bucket_{j}", index 103
    // is "bucket_3".
    const size_t j = name.find("{j}");
    if (j != std::string::npos) name.replace(j, 3, std::to_string(index - o.first));
    return name;
  }
  // An index the key does not declare still gets a column, such as "out_57".
  return "out_" + std::to_string(index);
}

bool parseInt(const std::string& s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

constexpr int kMaxRange = 100000;

// The index of the output called name, e.g. "P" or "bucket_3".
std::optional<int> outputIndexOfName(const qvr::KeyInfo& key, const std::string& name) {
  for (const auto& o : key.outputs)
    for (int i = o.first; i <= o.last; ++i)
      if (columnName(key, i) == name) return i;
  return std::nullopt;
}

}  // namespace

bool selectOutputColumns(const qvr::KeyInfo& key, const std::string& selection, std::vector<OutputColumn>& columns,
                         std::string& error) {
  columns.clear();
  if (selection.empty()) {
    for (const auto& o : key.outputs)
      for (int i = o.first; i <= o.last; ++i) columns.push_back({i, columnName(key, i)});
    return true;
  }
  size_t start = 0;
  // With <= a trailing comma yields one last empty item, which is then refused as an unknown name.
  while (start <= selection.size()) {
    const size_t comma = selection.find(',', start);
    const std::string item = selection.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The search starts at 1, so a leading minus belongs to the number and does not split a range.
    const size_t dash = item.find('-', 1);
    int first = 0, last = 0;
    const bool isNumber = dash == std::string::npos
                              ? parseInt(item, first) && ((last = first), true)
                              : parseInt(item.substr(0, dash), first) && parseInt(item.substr(dash + 1), last);
    if (!isNumber) {
      const std::optional<int> index = outputIndexOfName(key, item);
      if (!index) {
        error = "--outputs: key " + std::string(key.key) + " has no output '" + item + "'";
        return false;
      }
      first = last = *index;
    }
    if (last < first || last - first > kMaxRange) {
      error = "--outputs: '" + item + "' is not a range FIRST-LAST";
      return false;
    }
    // Order and repetitions are kept: "P,P" gives two columns.
    for (int i = first; i <= last; ++i) columns.push_back({i, columnName(key, i)});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

std::optional<qvr::Build> buildOfLibraryPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return qvr::kDefaultBuild;
  // "build/full/libQVRIndicators.so" leaves "build/full", whose last part "full" names the build.
  // An unknown name gives the default build.
  const std::string dir = path.substr(0, slash);
  const size_t prev = dir.find_last_of("/\\");
  const std::string name = prev == std::string::npos ? dir : dir.substr(prev + 1);
  return qvr::buildFromName(name).value_or(qvr::kDefaultBuild);
}
