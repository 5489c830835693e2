/*
 * Prints the key table of one build, either as aligned text or as a single JSON object. Both
 * printers walk qvr::keyCatalog(build) in its order and use the small helpers here to turn rules,
 * ranges and numbers into words. The text goes out key by key, while the JSON is built up in
 * memory and written at the end. The JSON column names come from selectOutputColumns, which the
 * replay uses too, so the two agree.
 */
#include "catalog_listing.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "number_text.h"
#include "output_columns.h"
#include "warmup_text.h"

namespace {

using qvr::ParamInfo;
using qvr::ParamRule;

// These words appear in both listings, so programs reading the JSON depend on their spelling. A
// rule without a case here would be listed as an empty string.
const char* ruleName(ParamRule r) {
  switch (r) {
    case ParamRule::ClampInt: return "clamp_int";
    case ParamRule::ClampDouble: return "clamp_double";
    case ParamRule::ZeroOrOne: return "zero_or_one";
    case ParamRule::TruncateOnly: return "truncate";
    case ParamRule::Unclamped: return "unclamped";
    case ParamRule::ExactlyOne: return "exactly_one";
  }
  return "";
}

// Rules whose low and high bound the stored value.
bool hasRange(ParamRule r) { return r != ParamRule::TruncateOnly && r != ParamRule::Unclamped; }

// The default branch serves the two clamping rules: low 1 and high 500 read "1..500". The other
// rules get fixed words, since their bounds are implied or do not exist.
std::string rangeText(const ParamInfo& p) {
  switch (p.rule) {
    case ParamRule::ZeroOrOne: return "0 or 1 (others: 0)";
    case ParamRule::ExactlyOne: return "1 only";
    case ParamRule::TruncateOnly: return "any, truncated";
    case ParamRule::Unclamped: return "any";
    default: return formatNumber(p.low) + ".." + formatNumber(p.high);
  }
}

// The code word for the JSON listing; outsideReading gives the wording for the text listing, so a
// new OutsideRule needs a case in both.
const char* outsideText(qvr::OutsideRule r) {
  switch (r) {
    case qvr::OutsideRule::Zero: return "zero";
    case qvr::OutsideRule::MinusOne: return "minus_one";
    case qvr::OutsideRule::SameAsOutput0: return "same_as_output_0";
  }
  return "";
}

const char* outsideReading(qvr::OutsideRule r) {
  switch (r) {
    case qvr::OutsideRule::Zero: return "0.0";
    case qvr::OutsideRule::MinusOne: return "-1.0";
    case qvr::OutsideRule::SameAsOutput0: return "the same as output 0";
  }
  return "";
}

// A number as JSON: a whole one as an integer, as the text listing writes it.
nlohmann::ordered_json jsonNumber(double v) {
  // Below 2^53 a whole double converts to int64_t exactly: 14.0 becomes 14, while 0.5 and 1e20
  // stay doubles. NaN fails the first test and infinity the second, so neither reaches the cast,
  // which would be undefined for them.
  if (v == std::trunc(v) && std::fabs(v) < 0x1p53) return static_cast<int64_t>(v);
  return v;
}

// A single output gives "7", a block of outputs "100-110".
std::string outputIndexText(const qvr::OutputInfo& o) {
  return o.first == o.last ? std::to_string(o.first) : std::to_string(o.first) + "-" + std::to_string(o.last);
}

// The names of the builds whose key table has key.
std::vector<std::string_view> buildsServing(const char* key) {
  std::vector<std::string_view> builds;
  for (qvr::Build b : qvr::kAllBuilds)
    if (qvr::findKey(b, key) != nullptr) builds.push_back(qvr::buildName(b));
  return builds;
}

nlohmann::ordered_json countJson(const qvr::WarmupCount& c) {
  // Negative entries in c.params stand for no parameter and are dropped, so {3, -1} is listed as
  // [3]. Starting from array() makes an empty list print as [] and not as null.
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  for (const int p : c.params)
    if (p >= 0) params.push_back(p);
  return {{"offset", c.offset}, {"params", params}, {"largest", c.largest}, {"low", c.low}, {"high", c.high}};
}

// The warm-up's rule, and its text for readers.
nlohmann::ordered_json warmupJson(const qvr::KeyInfo& k, const qvr::Warmup& w) {
  return {{"event", warmupEventName(w.event)},
          {"events", countJson(w.events)},
          {"bars", countJson(w.bars)},
          {"from", countJson(w.from)},
          {"text", warmupText(k, w)}};
}

std::string padded(std::string s, size_t width) {
  // A text already at the width or beyond comes back whole: the columns after it move right, but
  // nothing is cut off.
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

void printCatalogText(std::ostream& out, qvr::Build build) {
  out << "Keys of the " << qvr::buildName(build) << " build:\n";
  for (const qvr::KeyInfo& k : qvr::keyCatalog(build)) {
    out << "\n" << k.key << " (" << k.className << ")\n  " << k.description << "\n  builds:";
    for (std::string_view b : buildsServing(k.key)) out << " " << b;
    out << "\n";
    // An empty text means there are no differences, and the line is left out. The pointer is read
    // here, so it must not be null.
    if (*k.buildDifferences != '\0') out << "  build differences: " << k.buildDifferences << "\n";
    if (k.params.empty()) {
      out << "  parameters: none\n";
    } else {
      out << "  parameters:\n    " << padded("#", 4) << padded("name", 20) << padded("range", 20)
          << padded("default", 14) << padded("rule", 14) << "meaning\n";
      for (const ParamInfo& p : k.params) {
        const std::string def = p.hasDefault ? formatNumber(p.defaultValue) : "none";
        out << "    " << padded(std::to_string(p.index), 4) << padded(p.name, 20) << padded(rangeText(p), 20)
            << padded(def, 14) << padded(ruleName(p.rule), 14) << p.note << "\n";
      }
    }
    out << "  outputs:\n";
    // The second line is indented by 30, the widths 10 and 20 of the index and name columns, so
    // that the warm-up text stands under the meaning.
    for (const qvr::OutputInfo& o : k.outputs)
      out << "    " << padded(outputIndexText(o), 10) << padded(o.name, 20) << o.meaning << "\n"
          << "    " << padded("", 30) << "defined from: " << warmupText(k, o.warmup) << "\n";
    out << "  any other output index reads " << outsideReading(k.outside) << "\n";
  }
}

void printCatalogJson(std::ostream& out, qvr::Build build) {
  using json = nlohmann::ordered_json;
  json keys = json::array();
  for (const qvr::KeyInfo& k : qvr::keyCatalog(build)) {
    json params = json::array();
    for (const ParamInfo& p : k.params) {
      const bool ranged = hasRange(p.rule);
      // A default-constructed json is null. Low and high are null for rules without a range, and
      // default is null for a parameter the user has to set.
      params.push_back({{"index", p.index},
                        {"name", p.name},
                        {"rule", ruleName(p.rule)},
                        {"low", ranged ? jsonNumber(p.low) : json()},
                        {"high", ranged ? jsonNumber(p.high) : json()},
                        {"default", p.hasDefault ? jsonNumber(p.defaultValue) : json()},
                        {"note", p.note}});
    }
    json outputs = json::array();
    for (const qvr::OutputInfo& o : k.outputs)
      outputs.push_back({{"first", o.first},
                         {"last", o.last},
                         {"name", o.name},
                         {"meaning", o.meaning},
                         {"constant", o.constant},
                         {"warmup", warmupJson(k, o.warmup)}});
    std::vector<OutputColumn> columns;
    std::string error;
    // With an empty selection this takes the outputs the key declares and cannot fail, so the
    // result and error are not looked at.
    selectOutputColumns(k, "", columns, error);
    json columnList = json::array();
    for (const OutputColumn& c : columns) columnList.push_back({{"index", c.index}, {"name", c.name}});
    keys.push_back({{"key", k.key},
                    {"class", k.className},
                    {"outside", outsideText(k.outside)},
                    {"description", k.description},
                    {"builds", buildsServing(k.key)},
                    {"build_differences", k.buildDifferences},
                    {"params", params},
                    {"outputs", outputs},
                    {"columns", columnList}});
  }
  // The argument 1 indents by one space per level. dump throws on strings that are not valid
  // UTF-8, so the catalog texts have to be UTF-8.
  out << json{{"build", qvr::buildName(build)}, {"keys", keys}}.dump(1) << "\n";
}
