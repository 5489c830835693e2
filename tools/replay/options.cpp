#include "options.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string_view>

#include "core/build.h"

std::string buildNameList() {
  std::string list;
  for (qvr::Build b : qvr::kAllBuilds) list += (list.empty() ? "" : ", ") + std::string(qvr::buildName(b));
  return list;
}

void printUsage(std::ostream& out) {
  out << "usage: qvr-replay --key KEY [options] BARS.csv       one key, CSV on standard output\n"
         "       qvr-replay --all DIR [options] BARS.csv       every key, DIR/<KEY>.csv each\n"
         "       qvr-replay --list [--json] [--build NAME]     keys, parameters and outputs\n"
         "  --key KEY          indicator key, e.g. STATICPCL\n"
         "  --all DIR          replay every key of the build over the same bars\n"
         "  --list             print every key with its parameters and outputs\n"
         "  --json             with --list: print them as JSON\n"
         "  --symbol TEXT      symbol text given to each instance\n"
         "  --param P=V        set parameter P (index or name, see --list) of the key to V before\n"
         "                     the first bar (repeatable)\n"
         "  --param KEY:P=V    the same for one key (with --all)\n"
         "  --outputs LIST     outputs by index, range or name, e.g. 0-9 or P,R1 or 0,100-110\n"
         "                     (default: the key's outputs; with --key only)\n"
         "  --updates K        feed each bar as K calls while it forms, as a live host does\n"
         "  --strict           stop at the first suspect row (NaN or infinite numbers, prices outside\n"
         "                     the bar's range, negative volumes, time going backwards) with exit\n"
         "                     code 2; without it each kind is a warning on standard error\n"
         "  --warmup nan|keep  nan: write nan where an output is not yet defined (its warm-up, see\n"
         "                     --list); keep (the default): the library's values as they are\n"
         "  --library PATH     library to load (default: the library of the build, found beside this\n"
         "                     program or in ../lib/qvrindicators/ from it)\n"
         "  --build NAME       build: " << buildNameList() << "\n"
         "                     (default: with --library the name of its directory, else full)\n"
         "  --version          print the version and stop\n";
}

namespace {

template <typename T>
bool parseWhole(const char* first, const char* last, T& out) {
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, out);
  return first != last && r.ec == std::errc() && r.ptr == last;
}

bool isParamName(std::string_view s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  return !s.empty() && letter(s[0]) &&
         std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

bool parseParamSetting(const std::string& text, ParamSetting& out) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  const size_t colon = text.rfind(':', eq);
  out.key = colon == std::string::npos ? std::string() : text.substr(0, colon);
  if (colon != std::string::npos && out.key.empty()) return false;
  const char* b = text.data();
  const size_t indexStart = colon == std::string::npos ? 0 : colon + 1;
  const std::string_view param(b + indexStart, eq - indexStart);
  out.index = 0;
  out.name = isParamName(param) ? std::string(param) : std::string();
  return (!out.name.empty() || parseWhole(param.data(), param.data() + param.size(), out.index)) &&
         parseWhole(b + eq + 1, b + text.size(), out.value);
}

bool parseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
  help = false;
  bool all = false, list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& dest) {
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      dest = argv[++i];
      return true;
    };
    std::string text;
    if (a == "--key") {
      if (!value(o.key)) return false;
    } else if (a == "--symbol") {
      if (!value(o.symbol)) return false;
    } else if (a == "--outputs") {
      if (!value(o.outputs)) return false;
    } else if (a == "--library") {
      if (!value(o.library)) return false;
    } else if (a == "--build") {
      if (!value(o.build)) return false;
    } else if (a == "--all") {
      if (!value(o.allDirectory)) return false;
      all = true;
    } else if (a == "--list") {
      list = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--warmup") {
      if (!value(text)) return false;
      if (text != "nan" && text != "keep") {
        error = "--warmup takes nan or keep, got '" + text + "'";
        return false;
      }
      o.warmupNan = text == "nan";
    } else if (a == "--updates") {
      if (!value(text)) return false;
      if (!parseWhole(text.data(), text.data() + text.size(), o.updates) || o.updates < 0 ||
          o.updates > kMaxUpdates) {
        error = "--updates takes a count from 0 to " + std::to_string(kMaxUpdates) + ", got '" + text + "'";
        return false;
      }
    } else if (a == "--param") {
      if (!value(text)) return false;
      ParamSetting p;
      if (!parseParamSetting(text, p)) {
        error = "--param takes INDEX=VALUE, NAME=VALUE, KEY:INDEX=VALUE or KEY:NAME=VALUE, got '" + text + "'";
        return false;
      }
      o.params.push_back(p);
    } else if (a == "--help" || a == "-h") {
      help = true;
      return true;
    } else if (a == "--version") {
      o.version = true;
      return true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return false;
    } else if (o.csv.empty()) {
      o.csv = a;
    } else {
      error = "more than one bars file given";
      return false;
    }
  }
  if (list + all + !o.key.empty() > 1) {
    error = "--key, --all and --list exclude each other";
    return false;
  }
  o.mode = list ? Mode::List : all ? Mode::All : Mode::Single;
  if (o.json && o.mode != Mode::List) {
    error = "--json goes with --list";
    return false;
  }
  if (o.mode == Mode::List) return true;
  if (o.mode == Mode::Single && o.key.empty()) {
    error = "one of --key, --all or --list is required";
    return false;
  }
  if (o.mode == Mode::All && !o.outputs.empty()) {
    error = "--outputs goes with --key";
    return false;
  }
  if (o.csv.empty()) {
    error = "no bars file given";
    return false;
  }
  return true;
}
