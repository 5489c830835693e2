/*
 * Turns the command line into an Options value and prints the usage text, both from one CLI11
 * definition. Plain texts and flags are bound straight to the fields of Options; values that need
 * checking land first in text members of CommandLine. parseOptions then converts those texts, and
 * checks which options may go together only after each has been read. Failures come back as a
 * one-line message, and nothing is printed here except by printUsage.
 */
#include "options.h"

#include <CLI/CLI.hpp>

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

namespace {

template <typename T>
bool parseWhole(const char* first, const char* last, T& out) {
  // std::from_chars does not take a leading plus sign, so one is skipped: "+5" reads as 5.
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, out);
  // The whole text has to be used up, so "5x", "1.5" for an int, an empty text and a lone "+" are
  // refused. A number too large for T fails through r.ec.
  return first != last && r.ec == std::errc() && r.ptr == last;
}

// The first character may not be a digit, which keeps names and indices apart: "3" can only be an
// index. The ranges are plain ASCII and do not depend on the locale.
bool isParamName(std::string_view s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  return !s.empty() && letter(s[0]) &&
         std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// The column where descriptions start. The same 21 is given to column_width in CommandLine; change
// both together.
constexpr size_t kNameWidth = 21;
constexpr size_t kLineWidth = 100;

// The three ways to call the tool head the generated option list, whose texts
// are wrapped to kLineWidth.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "usage: qvr-replay --key KEY [options] BARS.csv       one key, CSV on standard output\n"
           "       qvr-replay --all DIR [options] BARS.csv       every key, DIR/<KEY>.csv each\n"
           "       qvr-replay --list [--json] [--build NAME]     keys, parameters and outputs\n";
  }

  std::string make_option(const CLI::Option* opt, bool positional) const override {
    std::string line = "  " + make_option_name(opt, positional) + make_option_opts(opt);
    // Pads the name to the description column but leaves at least one blank: an 11-character name
    // part grows to 21, a 30-character one to 31, and the description follows on the same line.
    line.resize(std::max(line.size() + 1, kNameWidth), ' ');
    std::string out;
    bool fresh = true;
    for (const std::string& word : CLI::detail::split(make_option_desc(opt), ' ')) {
      // Breaks before a word that would pass kLineWidth. The fresh test lets a word too long for
      // any line stand on its own, where breaking again would only add blank lines.
      if (!fresh && line.size() + 1 + word.size() > kLineWidth) {
        out += line + "\n";
        line.assign(kNameWidth, ' ');
        fresh = true;
      }
      line += (fresh ? "" : " ") + word;
      fresh = false;
    }
    return out + line + "\n";
  }
};

// The one definition of the options: parsing fills o and the flags; the usage
// text is generated from it.
struct CommandLine {
  // The options hold references to the members below and to the caller's Options, so this object
  // must stay in place, and that Options must live, for as long as app is used.
  CLI::App app{"", "qvr-replay"};
  std::vector<std::string> files;
  std::vector<std::string> paramTexts;
  std::string updatesText;
  std::string splitText;
  std::string warmupText;
  bool list = false;

  explicit CommandLine(Options& o) {
    app.formatter(std::make_shared<UsageFormatter>());
    app.get_formatter()->column_width(21);
    app.set_help_flag("-h,--help", "print this help and stop");
    app.allow_extras();  // unknown options and extra files get messages of our own
    value("--key", o.key, "KEY", "indicator key, e.g. STATICPCL");
    value("--all", o.allDirectory, "DIR", "replay every key of the build over the same bars");
    app.add_flag("--list", list, "print every key with its parameters and outputs");
    app.add_flag("--json", o.json, "with --list: print them as JSON");
    value("--symbol", o.symbol, "TEXT", "symbol text given to each instance");
    // Each --param takes exactly one value, so in "--param 0=5 bars.csv" the file name is not
    // swallowed as a second setting. TakeAll keeps every repetition, in order.
    app.add_option("--param", paramTexts,
                   "set parameter P (index or name, see --list) of the key to V before the first bar "
                   "(repeatable); KEY:P=V the same for one key (with --all)")
        ->type_name("P=V")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    value("--outputs", o.outputs, "LIST",
          "outputs by index, range or name, e.g. 0-9 or P,R1 or 0,100-110 (default: the key's outputs; "
          "with --key only)");
    value("--updates", updatesText, "K", "feed each bar as K calls while it forms, as a live host does");
    value("--volume-split", splitText, "HOW",
          "how a lone volume column is split: volume1 (all of it volume1, volume2 0; the default) or "
          "close-location (volume1 the share given by where the close lies in the bar's range)");
    app.add_flag("--strict", o.strict,
                 "stop at the first suspect row (NaN or infinite numbers, prices outside the bar's range, negative "
                 "volumes, time going backwards, a bar number the feed drops, a failed download) with exit code 2; "
                 "without it each kind is a warning on standard error");
    value("--warmup", warmupText, "nan|keep",
          "nan: write nan where an output is not yet defined (its warm-up, see --list); keep (the default): the "
          "library's values as they are");
    value("--library", o.library, "PATH",
          "library to load (default: the library of the build, found beside this program or in "
          "../lib/qvrindicators/ from it)");
    value("--build", o.build, "NAME",
          "build: " + buildNameList() + " (default: with --library the name of its directory, else full)");
    app.add_flag("--version", o.version, "print the version and stop");
    // The wide upper limit lets surplus files through the library, so that parseOptions can refuse
    // them with its own message.
    app.add_option("BARS.csv", files, "the bars, or - for standard input")->type_name("")->expected(0, 1 << 20);
  }

  void value(const char* name, std::string& dest, const char* type, const std::string& text) {
    app.add_option(name, dest, text)->type_name(type);
  }
};

std::string parseError(const CLI::Error& e) {
  const std::string text = e.what();
  // "--key: 1 required KEY missing": said the way the other messages are.
  const size_t colon = text.find(": 1 required ");
  // For example "--key: 1 required KEY missing" becomes "option --key needs a value". The cast
  // needs the real exception type, so e has to be passed by reference.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && colon != std::string::npos)
    return "option " + text.substr(0, colon) + " needs a value";
  return text;
}

}  // namespace

void printUsage(std::ostream& out) {
  // CommandLine needs an Options to bind to, even when only its help text is wanted.
  Options unused;
  CommandLine line(unused);
  out << line.app.help();
}

bool parseParamSetting(const std::string& text, ParamSetting& out) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  // The last colon before the equals sign ends the key. In "STATICPCL:P=3.5" eq is 11 and colon 9,
  // giving key "STATICPCL", name "P" and value 3.5.
  const size_t colon = text.rfind(':', eq);
  out.key = colon == std::string::npos ? std::string() : text.substr(0, colon);
  // An empty key means that none was given, so ":0=5" is refused and not taken as a setting
  // without a key.
  if (colon != std::string::npos && out.key.empty()) return false;
  const char* b = text.data();
  const size_t indexStart = colon == std::string::npos ? 0 : colon + 1;
  const std::string_view param(b + indexStart, eq - indexStart);
  out.index = 0;
  // When a name is given, index stays 0, so users of the setting must look at name first. On
  // failure out may already be partly overwritten.
  out.name = isParamName(param) ? std::string(param) : std::string();
  return (!out.name.empty() || parseWhole(param.data(), param.data() + param.size(), out.index)) &&
         parseWhole(b + eq + 1, b + text.size(), out.value);
}

bool parseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
  help = false;
  CommandLine line(o);
  try {
    // Parsing writes directly into o, so after a failure o can be partly filled and should not be
    // used.
    line.app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler has to stand first; otherwise --help
    // would be reported as an error.
    help = true;
    return true;
  } catch (const CLI::ParseError& e) {
    error = parseError(e);
    return false;
  }
  // --version needs no key or bars file, so the checks below are skipped.
  if (o.version) return true;
  for (const std::string& extra : line.app.remaining()) {
    // A lone "-" means standard input and passes as a file. For "--foo=1" the message names just
    // "--foo".
    if (extra.size() > 1 && extra[0] == '-') {
      error = "unknown option " + extra.substr(0, extra.find('='));
      return false;
    }
    line.files.push_back(extra);
  }
  if (line.files.size() > 1) {
    error = "more than one bars file given";
    return false;
  }
  if (!line.files.empty()) o.csv = line.files.front();
  // The count is tested too, so an option given with an empty value reaches the check and is
  // refused instead of being ignored.
  if (!line.updatesText.empty() || line.app.count("--updates") > 0) {
    const std::string& text = line.updatesText;
    if (!parseWhole(text.data(), text.data() + text.size(), o.updates) || o.updates < 0 || o.updates > kMaxUpdates) {
      error = "--updates takes a count from 0 to " + std::to_string(kMaxUpdates) + ", got '" + text + "'";
      return false;
    }
  }
  // When the option is absent, the default in Options stands.
  if (line.app.count("--volume-split") > 0) {
    if (line.splitText != "volume1" && line.splitText != "close-location") {
      error = "--volume-split takes volume1 or close-location, got '" + line.splitText + "'";
      return false;
    }
    o.volumeSplit = line.splitText == "volume1" ? VolumeSplit::Volume1 : VolumeSplit::CloseLocation;
  }
  if (line.app.count("--warmup") > 0) {
    if (line.warmupText != "nan" && line.warmupText != "keep") {
      error = "--warmup takes nan or keep, got '" + line.warmupText + "'";
      return false;
    }
    o.warmupNan = line.warmupText == "nan";
  }
  for (const std::string& text : line.paramTexts) {
    ParamSetting p;
    if (!parseParamSetting(text, p)) {
      error = "--param takes INDEX=VALUE, NAME=VALUE, KEY:INDEX=VALUE or KEY:NAME=VALUE, got '" + text + "'";
      return false;
    }
    o.params.push_back(p);
  }
  const bool all = line.app.count("--all") > 0;
  // The three conditions add up as 0 or 1 each, so --key together with --list gives 2 and is
  // refused.
  if (line.list + all + !o.key.empty() > 1) {
    error = "--key, --all and --list exclude each other";
    return false;
  }
  o.mode = line.list ? Mode::List : all ? Mode::All : Mode::Single;
  if (o.json && o.mode != Mode::List) {
    error = "--json goes with --list";
    return false;
  }
  // Listing needs neither a key nor a bars file, so it leaves before those are demanded.
  if (o.mode == Mode::List) return true;
  if (o.mode == Mode::Single && o.key.empty()) {
    error = "one of --key, --all or --list is required";
    return false;
  }
  // A selection names outputs of one key; with --all each key writes its own declared outputs.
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
