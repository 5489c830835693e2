// qvr-replay: replays bars from a CSV file through the indicators of a built
// QVRIndicators library, talking to it only through its seven entry points, and
// writes one CSV row per bar with the named outputs. It also lists what every
// key offers, from the same key table the library is built with.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bars_csv.h"
#include "catalog_listing.h"
#include "core/catalog.h"
#include "library_calls.h"
#include "options.h"
#include "output_columns.h"
#include "progress.h"
#include "qvr/version.h"
#include "replay.h"
#include "set_bar_results.h"
#include "standard_output.h"
#include "suspect_bars.h"

namespace {

// How a run ends, as the exit code says it.
enum class Outcome { Done = 0, Failed = 1, Refused = 2 };

// Hands the outcome back so that a caller can print and leave in one statement, as in return
// fail(error).
Outcome fail(const std::string& message, Outcome outcome = Outcome::Failed) {
  std::cerr << "qvr-replay: " << message << "\n";
  return outcome;
}

// --library wins over --build here. With both given, the build still decides in selectedBuild
// which key table is used.
std::string libraryPath(const Options& o) {
  if (!o.library.empty()) return o.library;
  return defaultLibraryPath(o.build.empty() ? std::string(qvr::buildName(qvr::kDefaultBuild)) : o.build,
                            QVR_INSTALLED_LIBRARY_DIRECTORY);
}

// Empty only when --build names an unknown build. Without --build the name is taken from the
// directory of the library, and buildOfLibraryPath falls back to the default build.
std::optional<qvr::Build> selectedBuild(const Options& o) {
  return o.build.empty() ? buildOfLibraryPath(libraryPath(o)) : qvr::buildFromName(o.build);
}

// The bars source: the named file, or standard input for "-".
struct BarsInput {
  std::ifstream file;
  // Points at std::cin or at the file member above. Moving the struct after openBars would leave
  // it pointing into the old object, and the struct must outlive the reader built on it.
  std::istream* in = nullptr;
  std::string name;
};

bool openBars(const std::string& path, BarsInput& input) {
  if (path == "-") {
    input.in = &std::cin;
    input.name = "<stdin>";
    return true;
  }
  // Binary mode hands the reader the bytes as they are in the file, with no line-end translation
  // on Windows.
  input.file.open(path, std::ios::binary);
  if (!input.file) return false;
  input.in = &input.file;
  input.name = path;
  return true;
}

// Feeds bar, then every further bar, to the replayer; stops with the
// reader's error at a bad line, or with --strict at a suspect one or at a
// failed download (its row unwritten). Suspect rows and failed downloads are
// told of on standard error, one line per kind.
Outcome replayBars(const Options& o, BarsCsvReader& reader, HostBar bar, Replayer& replayer) {
  replayer.writeHeaders();
  Progress progress(stderrIsTerminal());
  SuspectBars suspects;
  FailedCalls failures;
  std::string error;
  int64_t done = 0;
  // The caller has already read the first bar, so it is handled before the reader is asked for
  // another. Until that call, reader.location() still names the row of bar.
  do {
    const char* suspect = suspects.check(bar, reader.location());
    if (suspect != nullptr && o.strict) {
      progress.finish(done);
      return fail(reader.location() + ": " + suspect + " (--strict)", Outcome::Refused);
    }
    std::string failure;
    // One bar can fail for several keys. Every failure reported is noted, but the --strict message
    // keeps just the first.
    replayer.feed(bar, [&](const std::string& key, int result) {
      const std::string text = failures.note(key, result, reader.location());
      if (failure.empty()) failure = key + ": " + text;
    });
    // Tested between feed and writeRows, so the failing bar has reached the library but gets no
    // row. Rows of earlier bars stay written.
    if (!failure.empty() && o.strict) {
      progress.finish(done);
      return fail(reader.location() + ": " + failure + " (--strict)", Outcome::Refused);
    }
    replayer.writeRows(bar);
    progress.update(++done);
  } while (reader.next(bar, error));
  progress.finish(done);
  suspects.report(std::cerr, "qvr-replay: ");
  failures.report(std::cerr, "qvr-replay: ");
  // next returns false both at the end and at a bad line; only error tells them apart. The reports
  // come first, so warnings are still printed when a bad line ends the run.
  if (!error.empty()) return fail(error);
  return Outcome::Done;
}

Outcome runSingle(const Options& o, qvr::Build build, const QvrLibrary& lib, BarsCsvReader& reader,
                  const HostBar& first) {
  // Not checked for null: run has already refused a key that the build does not have.
  const qvr::KeyInfo* key = qvr::findKey(build, o.key.c_str());
  std::vector<OutputColumn> columns;
  std::vector<std::pair<int, double>> params;
  std::string error;
  if (!selectOutputColumns(*key, o.outputs, columns, error)) return fail(error);
  if (!paramsForKey(build, *key, o.params, true, params, error)) return fail(error);
  // Columns and parameters are settled before replayBars writes the headers, so a bad option
  // leaves standard output empty.
  if (const std::string unset = unsetParameters(*key, params); !unset.empty())
    return fail("key " + o.key + " has no defaults for " + unset + ": set them with --param NAME=VALUE");
  Replayer replayer(lib, o.updates);
  if (!replayer.add(o.key, o.symbol, params, std::move(columns), std::cout))
    return fail("library " + libraryPath(o) + " does not serve key '" + o.key + "'");
  if (o.warmupNan) replayer.maskWarmup(*key, params);
  if (const Outcome r = replayBars(o, reader, first, replayer); r != Outcome::Done) return r;
  // Buffered output may fail only when it is written out, for instance on a full disk. Flushing
  // first lets the test below see that and change the exit code.
  std::cout.flush();
  if (!std::cout) return fail("cannot write the output");
  return Outcome::Done;
}

Outcome runAll(const Options& o, qvr::Build build, const QvrLibrary& lib, BarsCsvReader& reader, const HostBar& first) {
  const std::filesystem::path dir(o.allDirectory);
  std::error_code ec;
  // A directory that already exists is not an error here, so a run can be repeated into the same
  // place.
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(o.allDirectory + ": cannot create directory: " + ec.message());

  Replayer replayer(lib, o.updates);
  std::vector<std::unique_ptr<std::ofstream>> files;
  std::vector<std::string> paths;
  std::string error, left;
  for (const qvr::KeyInfo& key : qvr::keyCatalog(build)) {
    std::vector<std::pair<int, double>> params;
    if (!paramsForKey(build, key, o.params, false, params, error)) return fail(error);
    // A key with unset parameters is skipped and named in one warning, where runSingle would fail.
    // One such key thus does not stop the others.
    if (const std::string unset = unsetParameters(key, params); !unset.empty()) {
      left += (left.empty() ? "" : "; ") + std::string(key.key) + " (" + unset + ")";
      continue;
    }
    std::vector<OutputColumn> columns;
    selectOutputColumns(key, "", columns, error);
    const std::string path = (dir / (std::string(key.key) + ".csv")).string();
    // The replayer is given the stream itself, so its address must stay fixed while the vector of
    // files grows; hence one heap object per file.
    auto file = std::make_unique<std::ofstream>();
    // Registered before the file is opened: a key the library does not serve ends the run without
    // creating or emptying its CSV.
    if (!replayer.add(key.key, o.symbol, params, std::move(columns), *file))
      return fail("library " + libraryPath(o) + " does not serve key '" + std::string(key.key) + "'");
    if (o.warmupNan) replayer.maskWarmup(key, params);
    file->open(path, std::ios::binary);
    if (!*file) return fail(path + ": cannot create file");
    files.push_back(std::move(file));
    paths.push_back(path);
  }
  if (!left.empty())
    std::cerr << "qvr-replay: warning: left out, as their parameters have no defaults: " << left
              << " (set them with --param KEY:NAME=VALUE)\n";
  if (const Outcome r = replayBars(o, reader, first, replayer); r != Outcome::Done) return r;
  for (size_t i = 0; i < files.size(); ++i) {
    // Closing writes out what is still buffered, and a failure there shows in the stream state
    // tested next.
    files[i]->close();
    if (!*files[i]) return fail(paths[i] + ": cannot write file");
  }
  return Outcome::Done;
}

Outcome run(const Options& o) {
  const std::optional<qvr::Build> build = selectedBuild(o);
  if (!build) return fail("unknown build '" + o.build + "' (builds: " + buildNameList() + ")");
  // Listing needs only the key table, so it is done before the bars or the library are touched and
  // works without either.
  if (o.mode == Mode::List) {
    if (o.json)
      printCatalogJson(std::cout, *build);
    else
      printCatalogText(std::cout, *build);
    return Outcome::Done;
  }
  if (o.mode == Mode::Single && qvr::findKey(*build, o.key.c_str()) == nullptr)
    return fail("unknown key '" + o.key + "' (see --list)");

  BarsInput input;
  if (!openBars(o.csv, input)) return fail(o.csv + ": cannot open file");
  BarsCsvReader reader(*input.in, input.name, o.volumeSplit);
  std::string error;
  if (!reader.readHeader(error)) return fail(error);
  // Nothing is written, and no file made, for a file without bars.
  HostBar first;
  if (!reader.next(first, error)) return fail(error.empty() ? "no bars in " + input.name : error);

  QvrLibrary lib;
  // Loaded only after the options, the header and the first bar have proved usable, so plain input
  // errors are reported without running library code.
  if (!loadQvrLibrary(libraryPath(o), lib, error)) return fail(error);
  return o.mode == Mode::All ? runAll(o, *build, lib, reader, first) : runSingle(o, *build, lib, reader, first);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before any input or output on the standard streams; afterwards, C stdio and
  // iostream output must not be mixed.
  std::ios::sync_with_stdio(false);
  useBinaryStandardOutput();
  Options o;
  bool help = false;
  std::string error;
  if (!parseOptions(argc, argv, o, help, error)) {
    fail(error + " (see --help)");
    // Bad arguments exit with 2, the same code as Outcome::Refused, so the outcome returned by
    // fail is not used.
    return 2;
  }
  if (help) {
    printUsage(std::cout);
    return 0;
  }
  if (o.version) {
    std::cout << "qvr-replay " QVR_VERSION_STRING "\n";
    return 0;
  }
  return static_cast<int>(run(o));
}
