#include "catalog_listing.h"

#include <string>
#include <string_view>
#include <vector>

#include "number_text.h"
#include "output_columns.h"
#include "warmup_text.h"

namespace {

using qvr::ParamInfo;
using qvr::ParamRule;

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

std::string rangeText(const ParamInfo& p) {
  switch (p.rule) {
    case ParamRule::ZeroOrOne: return "0 or 1 (others: 0)";
    case ParamRule::ExactlyOne: return "1 only";
    case ParamRule::TruncateOnly: return "any, truncated";
    case ParamRule::Unclamped: return "any";
    default: return formatNumber(p.low) + ".." + formatNumber(p.high);
  }
}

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

std::string jsonString(const char* s) {
  std::string out = "\"";
  for (const char* p = s; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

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

std::string countJson(const qvr::WarmupCount& c) {
  std::string params;
  for (const int p : c.params)
    if (p >= 0) params += (params.empty() ? "" : ", ") + std::to_string(p);
  return "{\"offset\": " + std::to_string(c.offset) + ", \"params\": [" + params + "], \"largest\": " +
         (c.largest ? "true" : "false") + ", \"low\": " + std::to_string(c.low) + ", \"high\": " +
         std::to_string(c.high) + "}";
}

// The warm-up's rule, and its text for readers.
std::string warmupJson(const qvr::KeyInfo& k, const qvr::Warmup& w) {
  return "{\"event\": \"" + std::string(warmupEventName(w.event)) + "\", \"events\": " + countJson(w.events) +
         ", \"bars\": " + countJson(w.bars) + ", \"from\": " + countJson(w.from) + ", \"text\": " + jsonString(warmupText(k, w).c_str()) + "}";
}

std::string padded(std::string s, size_t width) {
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
    for (const qvr::OutputInfo& o : k.outputs)
      out << "    " << padded(outputIndexText(o), 10) << padded(o.name, 20) << o.meaning << "\n"
          << "    " << padded("", 30) << "defined from: " << warmupText(k, o.warmup) << "\n";
    out << "  any other output index reads " << outsideReading(k.outside) << "\n";
  }
}

void printCatalogJson(std::ostream& out, qvr::Build build) {
  out << "{\"build\": " << jsonString(std::string(qvr::buildName(build)).c_str()) << ", \"keys\": [";
  bool firstKey = true;
  for (const qvr::KeyInfo& k : qvr::keyCatalog(build)) {
    out << (firstKey ? "\n" : ",\n") << "  {\"key\": " << jsonString(k.key)
        << ", \"class\": " << jsonString(k.className) << ", \"outside\": \"" << outsideText(k.outside) << "\",\n";
    firstKey = false;
    out << "   \"description\": " << jsonString(k.description) << ",\n   \"builds\": [";
    const std::vector<std::string_view> builds = buildsServing(k.key);
    for (size_t i = 0; i < builds.size(); ++i) out << (i ? ", " : "") << jsonString(std::string(builds[i]).c_str());
    out << "],\n   \"build_differences\": " << jsonString(k.buildDifferences) << ",\n";
    out << "   \"params\": [";
    for (size_t i = 0; i < k.params.size(); ++i) {
      const ParamInfo& p = k.params[i];
      const bool ranged = hasRange(p.rule);
      out << (i ? ", " : "") << "{\"index\": " << p.index << ", \"name\": " << jsonString(p.name)
          << ", \"rule\": \"" << ruleName(p.rule) << "\", \"low\": " << (ranged ? formatNumber(p.low) : "null")
          << ", \"high\": " << (ranged ? formatNumber(p.high) : "null")
          << ", \"default\": " << (p.hasDefault ? formatNumber(p.defaultValue) : "null")
          << ", \"note\": " << jsonString(p.note) << "}";
    }
    out << "],\n   \"outputs\": [";
    for (size_t i = 0; i < k.outputs.size(); ++i) {
      const qvr::OutputInfo& o = k.outputs[i];
      out << (i ? ", " : "") << "{\"first\": " << o.first << ", \"last\": " << o.last
          << ", \"name\": " << jsonString(o.name) << ", \"meaning\": " << jsonString(o.meaning)
          << ", \"constant\": " << (o.constant ? "true" : "false") << ", \"warmup\": " << warmupJson(k, o.warmup)
          << "}";
    }
    out << "],\n   \"columns\": [";
    std::vector<OutputColumn> columns;
    std::string error;
    selectOutputColumns(k, "", columns, error);
    for (size_t i = 0; i < columns.size(); ++i)
      out << (i ? ", " : "") << "{\"index\": " << columns[i].index << ", \"name\": " << jsonString(columns[i].name.c_str()) << "}";
    out << "]}";
  }
  out << "\n]}\n";
}
