// qvr-replay: replays bars from a CSV file through one indicator of a built
// QVRIndicators library, talking to it only through its seven entry points, and
// writes one CSV row per bar with the chosen outputs.
#include <charconv>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bars_csv.h"
#include "core/catalog.h"
#include "library.h"
#include "output_columns.h"

namespace {

struct Options {
  std::string library;
  std::string build;
  std::string key;
  std::string symbol;
  std::string outputs;
  std::string csv;
  std::vector<std::pair<int, double>> params;
};

void usage(std::ostream& out) {
  out << "usage: qvr-replay --key KEY [--symbol TEXT] [--param INDEX=VALUE]... [--outputs LIST]\n"
         "                  [--library PATH] [--build NAME] BARS.csv\n"
         "  --key KEY          indicator key, e.g. STATICPCL\n"
         "  --symbol TEXT      symbol text given to the instance\n"
         "  --param I=V        set parameter I to V before the first bar (repeatable)\n"
         "  --outputs LIST     output indexes, e.g. 0-9 or 0,2,100-110 (default: the key's outputs)\n"
         "  --library PATH     library to load (default: the full build next to this program)\n"
         "  --build NAME       build of that library: full, single-box, standard, early\n"
         "                     (default: the name of the library's directory, else full)\n";
}

bool fail(const std::string& message) {
  std::cerr << "qvr-replay: " << message << "\n";
  return false;
}

bool parseParam(const std::string& text, std::pair<int, double>& out) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  const char* b = text.data();
  auto r1 = std::from_chars(b, b + eq, out.first);
  auto r2 = std::from_chars(b + eq + 1, b + text.size(), out.second);
  return r1.ec == std::errc() && r1.ptr == b + eq && r2.ec == std::errc() && r2.ptr == b + text.size();
}

bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& dest) {
      if (i + 1 >= argc) return fail("option " + a + " needs a value");
      dest = argv[++i];
      return true;
    };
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
    } else if (a == "--param") {
      std::string p;
      if (!value(p)) return false;
      std::pair<int, double> parsed;
      if (!parseParam(p, parsed)) return fail("--param takes INDEX=VALUE, got '" + p + "'");
      o.params.push_back(parsed);
    } else if (a == "--help" || a == "-h") {
      usage(std::cout);
      std::exit(0);
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else if (o.csv.empty()) {
      o.csv = a;
    } else {
      return fail("more than one bars file given");
    }
  }
  if (o.key.empty()) return fail("--key is required");
  if (o.csv.empty()) return fail("no bars file given");
  return true;
}

std::string formatNumber(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool run(const Options& o) {
  std::string library = o.library.empty() ? programDirectory() + libraryFileName("full") : o.library;
  std::optional<qvr::Build> build = o.build.empty() ? buildOfLibraryPath(library) : qvr::buildFromName(o.build);
  if (!build) return fail("unknown build '" + o.build + "'");

  const qvr::KeyInfo* key = qvr::findKey(*build, o.key.c_str());
  if (key == nullptr) return fail("unknown key '" + o.key + "'");
  std::vector<OutputColumn> columns;
  std::string error;
  if (!selectOutputColumns(*key, o.outputs, columns, error)) return fail(error);

  std::ifstream in(o.csv, std::ios::binary);
  if (!in) return fail(o.csv + ": cannot open file");
  BarsCsvReader reader(in, o.csv);
  if (!reader.readHeader(error)) return fail(error);

  QvrLibrary lib;
  if (!loadQvrLibrary(library, lib, error)) return fail(error);
  const int id = lib.init("qvr-replay", o.key.c_str(), o.symbol.empty() ? nullptr : o.symbol.c_str());
  if (id < 0) return fail("library " + library + " does not serve key '" + o.key + "'");
  for (const auto& [index, v] : o.params) lib.setParameter(id, index, v);

  std::string line = "date,time";
  for (const auto& c : columns) line += "," + c.name;
  std::cout << line << "\n";
  CsvBar bar;
  while (reader.next(bar, error)) {
    lib.setBar(id, bar.bar, bar.date, bar.time, bar.open, bar.high, bar.low, bar.close, bar.volume1, bar.volume2);
    line = std::to_string(bar.date) + "," + std::to_string(bar.time);
    for (const auto& c : columns) line += "," + formatNumber(lib.value(id, c.index));
    std::cout << line << "\n";
  }
  if (!error.empty()) return fail(error);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  useBinaryStandardOutput();
  Options o;
  if (!parseArgs(argc, argv, o)) return 2;
  return run(o) ? 0 : 1;
}
