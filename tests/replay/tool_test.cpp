// Runs the qvr-replay program as a user does and checks what it writes and how
// it fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/catalog.h"

#include "qvr/version.h"

namespace fs = std::filesystem;

namespace {

// What one run of the program left behind. A status of -1 means that it did not end by a normal
// exit.
struct RunResult {
  int status = -1;
  std::string out;
  std::vector<std::string> errLines;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// getline drops the newlines, and one at the very end adds no empty entry, so a CSV of five bars
// gives six entries with its header.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Gives each test its own directory and runs the program through the shell with its output caught
// in files there. Tests write their input with write(), call run() and compare the RunResult, or
// the files the program wrote into the directory.
class ReplayTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per process: other build trees may run the same test at the same time.
    dir_ = fs::path(::testing::TempDir()) / ("qvr_replay_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are used again over time, so a directory left by a run that was cut short may
    // still be here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // program is started on it.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // args goes to the shell unquoted so that it splits into words; callers put single quotes around
  // their paths. environment is placed right before the program and has to end in a space, as in
  // "NAME=value ". Standard input is empty unless a file is named.
  RunResult run(const std::string& args, const std::string& stdinFile = "/dev/null",
                const std::string& program = QVR_REPLAY_PROGRAM, const std::string& environment = "") {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    // Each run overwrites the same two files, which is why the results are read into the RunResult
    // before returning.
    const std::string cmd = environment + "'" + program + "' " + args + " <'" + stdinFile + "' >'" + out.string() +
                            "' 2>'" + err.string() + "'";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only after a normal exit; -1 is no exit code, so it cannot match
    // an expected status.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.errLines = lines(readFile(err));
    return r;
  }

  fs::path dir_;
};

// Without a bar column; the test of dropped rows writes its own header that has one.
const char* const kHeader = "date,time,open,high,low,close,volume1,volume2\n";

// Two days of two bars each, then a third day.
std::string threeDays() {
  return std::string(kHeader) +
         "20240102,930,10,13,9,12,100,50\n"
         "20240102,931,12,12.5,11,11.5,80,40\n"
         "20240103,930,11,11.5,10.5,11,60,60\n"
         "20240103,931,11,12,10,10.5,70,30\n"
         "20240104,930,10.5,11,10,10.75,50,50\n";
}

TEST_F(ReplayTool, WritesNamedColumnsOneRowPerBar) {
  const RunResult r = run("--key STATICPCL '" + write("bars.csv", threeDays()).string() + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.errLines.empty());
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "date,time,S3,S2,S1,P,O,C,PO,R1,R2,R3");
  // rfind with position 0 looks at the start only, so this asks whether the row begins with the
  // text.
  EXPECT_EQ(rows[5].rfind("20240104,930,", 0), 0u);
}

TEST_F(ReplayTool, MalformedLineEndsTheRunWithoutAPartialRow) {
  const std::string text = std::string(kHeader) +
                           "20240102,930,10,13,9,12,100,50\n"
                           "20240102,931,12,12.5,11,11.5,80,40\n"
                           "20240103,930,11,11.5,10.5,11,60,60\n"
                           "20240103,931,11,12,10,oops,70,30\n"
                           "20240104,930,10.5,11,10,10.75,50,50\n";
  const fs::path bars = write("bad.csv", text);
  const RunResult r = run("--key STATICPCL '" + bars.string() + "'");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.errLines.size(), 1u);
  EXPECT_EQ(r.errLines[0], "qvr-replay: " + bars.string() + ":5: column 'close': 'oops' is not a number");
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 4u);  // header and the three good bars
  EXPECT_EQ(rows[3].rfind("20240103,930,", 0), 0u);
  // A row broken off in the middle would leave the output without its final newline.
  EXPECT_EQ(r.out.back(), '\n');
}

// One command line that must fail. In the cases below status 2 goes with a bad option or option
// value, 1 with bad input, names or files.
struct BadRunCase {
  const char* name;
  const char* args;  // {bars} is a good bars file, {bad} one without volumes, {dir} the test directory
  int status;
  const char* error;
};

// Joins the directory and run() of the fixture with the parameter of the table.
class BadRun : public ReplayTool, public ::testing::WithParamInterface<BadRunCase> {};

std::string expand(std::string s, const std::string& from, const std::string& to) {
  // Replaces every occurrence, searching from the front each time, so the new text must not
  // contain the old one or the loop would not end.
  for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  return s;
}

TEST_P(BadRun, GivesOneClearLineAndNoOutput) {
  const BadRunCase& c = GetParam();
  std::string args = expand(c.args, "{bars}", write("bars.csv", threeDays()).string());
  args = expand(args, "{bad}", write("bad.csv", "date,time,open,high,low,close,vol\n").string());
  args = expand(args, "{dir}", dir_.string());
  // Exists but cannot be loaded, so that the case differs from the one whose library is missing.
  write("not-a-library.so", "text");
  const RunResult r = run(args);
  EXPECT_EQ(r.status, c.status);
  // ASSERT rather than EXPECT, as the next lines read errLines[0].
  ASSERT_EQ(r.errLines.size(), 1u) << r.out;
  EXPECT_EQ(r.errLines[0].rfind("qvr-replay: ", 0), 0u) << r.errLines[0];
  EXPECT_NE(r.errLines[0].find(expand(c.error, "{dir}", dir_.string())), std::string::npos) << r.errLines[0];
  // Nothing may reach standard output, not even the CSV header: these errors have to be found
  // before writing starts.
  EXPECT_EQ(r.out, "");
}

// NoDefaults sets one of the five VIXDIFF parameters by name and one by index; index 4 is
// signal_length, so the message has to list just the three still unset. The last argument names
// each test after its case, which limits the names to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadRun,
    ::testing::Values(
        BadRunCase{"UnknownKey", "--key staticpcl {bars}", 1, "unknown key 'staticpcl'"},
        BadRunCase{"MissingFile", "--key STATICPCL {dir}/none.csv", 1, "{dir}/none.csv: cannot open file"},
        BadRunCase{"NoVolumeColumn", "--key STATICPCL {bad}", 1, "bad.csv:1: missing column 'volume1'"},
        BadRunCase{"LibraryNotLoadable", "--key STATICPCL --library {dir}/not-a-library.so {bars}", 1,
                   "cannot load library {dir}/not-a-library.so"},
        BadRunCase{"LibraryMissing", "--key STATICPCL --library {dir}/none.so {bars}", 1,
                   "cannot load library {dir}/none.so"},
        BadRunCase{"UnknownBuild", "--key STATICPCL --build gold {bars}", 1, "unknown build 'gold'"},
        BadRunCase{"NoDefaults", "--key VIXDIFF --param momentum_length=3 --param 4=2 {bars}", 1,
                   "key VIXDIFF has no defaults for smoothing_length, difference_length, stochastic_periods: "
                   "set them with --param NAME=VALUE"},
        BadRunCase{"BadWarmup", "--key STATICPCL --warmup zero {bars}", 2, "--warmup takes nan or keep, got 'zero'"},
        BadRunCase{"UnknownOutput", "--key STATICPCL --outputs P,Q {bars}", 1, "has no output 'Q'"},
        BadRunCase{"UnknownParameter", "--key STATICPCL --param 0=1 {bars}", 1, "has no parameter 0"},
        BadRunCase{"PlainParamWithAll", "--all {dir}/o --param 0=1 {bars}", 1, "name the key"},
        BadRunCase{"UnknownParamKey", "--all {dir}/o --param NOPE:0=1 {bars}", 1, "unknown key 'NOPE'"},
        BadRunCase{"BadOption", "--key STATICPCL --nope {bars}", 2, "unknown option --nope"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayTool, AllWritesOneFilePerKeyLikeTheSingleKeyRun) {
  const fs::path bars = write("bars.csv", threeDays());
  // Neither all nor nested exists yet, so the program has to create the whole path.
  const fs::path out = dir_ / "all" / "nested";
  const RunResult all = run("--all '" + out.string() + "' --updates 3 '" + bars.string() + "'");
  ASSERT_EQ(all.status, 0);
  ASSERT_TRUE(fs::exists(out / "STATICPCL.csv"));
  const RunResult single = run("--key STATICPCL --updates 3 '" + bars.string() + "'");
  ASSERT_EQ(single.status, 0);
  // The same bars and updates must give the same bytes, whether the key runs alone or among all
  // the others.
  EXPECT_EQ(readFile(out / "STATICPCL.csv"), single.out);
  // Every key of the build has its file but those without defaults, left out with one warning.
  EXPECT_EQ(all.errLines,
            (std::vector<std::string>{"qvr-replay: warning: left out, as their parameters have no defaults: VIXDIFF "
                                      "(momentum_length, smoothing_length, difference_length, stochastic_periods, "
                                      "signal_length); VDVRS (volume_sum_length, average_length, stochastic_periods, "
                                      "lookback_length, ratio_sum_length) (set them with --param KEY:NAME=VALUE)"}));
  // Goes over the whole catalog, so a new key without defaults fails here until it is added to the
  // exceptions and to the warning above.
  for (const qvr::KeyInfo& key : qvr::keyCatalog(qvr::Build::Full)) {
    const bool unset = std::string_view(key.key) == "VIXDIFF" || std::string_view(key.key) == "VDVRS";
    EXPECT_EQ(fs::exists(out / (std::string(key.key) + ".csv")), !unset) << key.key;
  }
  // Set, they run.
  std::string params;
  // Each key has five parameters, indexes 0 to 4, giving ten settings such as --param VIXDIFF:0=3.
  // If one were left out, its key would be skipped again with a warning.
  for (const char* key : {"VIXDIFF", "VDVRS"})
    for (int i = 0; i < 5; ++i) params += " --param " + std::string(key) + ":" + std::to_string(i) + "=3";
  const RunResult set = run("--all '" + (dir_ / "set").string() + "'" + params + " '" + bars.string() + "'");
  EXPECT_TRUE(set.errLines.empty());
  EXPECT_TRUE(fs::exists(dir_ / "set" / "VDVRS.csv"));
}

// With --warmup nan the rows before an output is defined read nan, the others
// as without it: STATICPCL's levels wait for the second date.
TEST_F(ReplayTool, WarmupNanMasksTheRowsBeforeAnOutputIsDefined) {
  const fs::path bars = write("bars.csv", threeDays());
  const RunResult keep = run("--key STATICPCL --outputs P,C '" + bars.string() + "'");
  const RunResult nan = run("--key STATICPCL --outputs P,C --warmup nan '" + bars.string() + "'");
  ASSERT_EQ(nan.status, 0);
  const auto k = lines(keep.out), n = lines(nan.out);
  ASSERT_EQ(n.size(), 6u);
  // The date and time are still written; only the selected outputs are masked.
  EXPECT_EQ(n[1], "20240102,930,nan,nan");
  EXPECT_EQ(n[2], "20240102,931,nan,nan");
  // Row 0 is the header and rows 3 to 5 are the bars from the second date on, which must be equal
  // text in both runs.
  for (size_t i : {0u, 3u, 4u, 5u}) EXPECT_EQ(n[i], k[i]);
  // Giving keep explicitly is the same as leaving the option out.
  EXPECT_EQ(run("--key STATICPCL --outputs P,C --warmup keep '" + bars.string() + "'").out, keep.out);
}

// The index counts from 0 and includes date and time, so the first output is column 2. The row
// must have that many fields, and the field must be a number.
double column(const std::string& row, size_t index) {
  std::istringstream in(row);
  std::string field;
  for (size_t i = 0; i <= index; ++i) std::getline(in, field, ',');
  return std::stod(field);
}

// STATICPCL takes a day's high and low from each bar's first call: with updates
// that is the forming bar (the open and a third of the way to the close), while
// the close it uses is the previous bar's final one.
TEST_F(ReplayTool, UpdatesFeedTheFormingBarFirstAndTheFinalBarLast) {
  // One bar a day, so the first day's high and low come from that bar's first call alone and the
  // second day's row shows the effect.
  const fs::path bars = write("bars.csv", std::string(kHeader) +
                                              "20240102,930,10,13,9,12,100,50\n"
                                              "20240103,930,11,11.5,10.5,11,60,60\n");
  const RunResult plain = run("--key STATICPCL --outputs P,PO '" + bars.string() + "'");
  const RunResult forming = run("--key STATICPCL --outputs P,PO --updates 3 '" + bars.string() + "'");
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(forming.status, 0);
  const auto p = lines(plain.out), f = lines(forming.out);
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(f.size(), 3u);
  // The first day's low 9, high 13 and close 12 give 34 / 3, about 11.33; PO takes the new day's
  // open 11 in place of the close and gives 33 / 3 = 11.
  EXPECT_EQ(column(p[2], 2), (9.0 + 13.0 + 12.0) / 3);
  EXPECT_EQ(column(p[2], 3), (9.0 + 13.0 + 11.0) / 3);
  // The forming bar goes from the open 10 a third of the way to the close 12, so its high is about
  // 10.67 and its low 10. P is then (10 + 10.67 + 12) / 3, about 10.89. The comparison is exact,
  // so the terms are kept in this form and order: another grouping could round differently in the
  // last bit.
  const double firstHigh = 10 + (12.0 - 10) * (1.0 / 3), firstLow = 10;
  EXPECT_EQ(column(f[2], 2), (firstLow + firstHigh + 12.0) / 3);
  EXPECT_EQ(column(f[2], 3), (firstLow + firstHigh + 11.0) / 3);
  // A single update is the final bar alone, the same as no option.
  EXPECT_EQ(run("--key STATICPCL --outputs P,PO --updates 1 '" + bars.string() + "'").out, plain.out);
}

TEST_F(ReplayTool, ReadsBarsFromStandardInput) {
  const fs::path bars = write("bars.csv", threeDays());
  const RunResult fromFile = run("--key STATICPCL '" + bars.string() + "'");
  const RunResult fromStdin = run("--key STATICPCL -", bars.string());
  ASSERT_EQ(fromStdin.status, 0);
  // The same bytes through a pipe or a path must give the same output, so the source may not show
  // in the CSV.
  EXPECT_EQ(fromStdin.out, fromFile.out);
}

TEST_F(ReplayTool, ListsTheChosenBuild) {
  const RunResult text = run("--list --build early");
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(text.out.rfind("Keys of the early build:\n", 0), 0u);
  EXPECT_NE(text.out.find("\nVEGA (Vega)\n"), std::string::npos);
  // No --build is given: the build is taken from the single-box directory in the library's path.
  const RunResult json =
      run("--list --json --library '" + std::string(QVR_BUILD_TREE) + "/single-box/libQVRIndicators.so'");
  ASSERT_EQ(json.status, 0);
  EXPECT_EQ(nlohmann::json::parse(json.out)["build"], "single-box");
  EXPECT_TRUE(json.errLines.empty());
}

TEST_F(ReplayTool, PrintsTheVersionOfTheHeader) {
  const RunResult r = run("--version");
  ASSERT_EQ(r.status, 0);
  // The literals are joined by the compiler, so QVR_VERSION_STRING has to be a macro for a string
  // literal.
  EXPECT_EQ(r.out, "qvr-replay " QVR_VERSION_STRING "\n");
}

TEST_F(ReplayTool, ParametersByNameActAsByIndex) {
  // The quotes are part of the string, so it can be put into a command line as it stands.
  const std::string bars = "'" + write("bars.csv", threeDays()).string() + "'";
  const RunResult byIndex = run("--all '" + (dir_ / "i").string() + "' --param SWINGMAP:4=1 " + bars);
  const RunResult byName = run("--key SWINGMAP --param signal_level=1 " + bars);
  const RunResult byKeyAndName = run("--all '" + (dir_ / "n").string() + "' --param SWINGMAP:signal_level=1 " + bars);
  ASSERT_EQ(byIndex.status, 0);
  ASSERT_EQ(byName.status, 0);
  ASSERT_EQ(byKeyAndName.status, 0);
  EXPECT_EQ(byName.out, readFile(dir_ / "i" / "SWINGMAP.csv"));
  // Without this check the comparisons would also hold if the program ignored the parameter in
  // every form.
  EXPECT_NE(byName.out, run("--key SWINGMAP " + bars).out);  // the setting matters on these bars
  EXPECT_EQ(readFile(dir_ / "n" / "SWINGMAP.csv"), readFile(dir_ / "i" / "SWINGMAP.csv"));
}

// One row of each suspect kind, the NaN twice.
std::string suspectDays() {
  return std::string(kHeader) +
         "20240102,930,10,13,9,12,100,50\n"
         "20240102,931,12,12.5,11,nan,80,40\n"
         "20240102,932,12,11,12.5,11.5,80,40\n"
         "20240103,930,11,11.5,10.5,11,-60,60\n"
         "20240102,1600,11,12,10,10.5,70,30\n"
         "20240104,930,10.5,11,10,10.75,inf,50\n";
}

TEST_F(ReplayTool, SuspectRowsAreReplayedAndToldOfOnceAKind) {
  const fs::path bars = write("bars.csv", suspectDays());
  const RunResult r = run("--key STATICPCL '" + bars.string() + "'");
  ASSERT_EQ(r.status, 0);
  const std::string at = ", the first at " + bars.string() + ":";
  EXPECT_EQ(r.errLines,
            (std::vector<std::string>{
                "qvr-replay: warning: 2 rows with NaN or infinite prices or volumes" + at + "3",
                "qvr-replay: warning: 1 row with a high below the low" + at + "4",
                "qvr-replay: warning: 1 row with an open or close outside the high-low range" + at + "4",
                "qvr-replay: warning: 1 row with negative volumes" + at + "5",
                "qvr-replay: warning: 1 row with a date and time earlier than the previous row's" + at + "6",
            }));
  // The header and all six bars: a suspect row is still replayed and written.
  EXPECT_EQ(lines(r.out).size(), 7u);
  const RunResult all = run("--all '" + (dir_ / "all").string() + "' '" + bars.string() + "'");
  ASSERT_EQ(all.status, 0);
  // The run of all keys must write the same rows for the key as the run of one, suspect ones
  // included.
  EXPECT_EQ(readFile(dir_ / "all" / "STATICPCL.csv"), r.out);
}

TEST_F(ReplayTool, StrictStopsAtTheFirstSuspectRow) {
  const fs::path bars = write("bars.csv", suspectDays());
  const RunResult r = run("--key STATICPCL --strict '" + bars.string() + "'");
  // Ends with 2, the status that the bad options above give too, not the 1 of a malformed line.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errLines, std::vector<std::string>{"qvr-replay: " + bars.string() +
                                                 ":3: NaN or infinite prices or volumes (--strict)"});
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 2u);  // the header and the sound first bar
  EXPECT_EQ(rows[1].rfind("20240102,930,", 0), 0u);
  // On bars with nothing suspect the option changes neither the status nor the messages.
  const RunResult sound = run("--key STATICPCL --strict '" + write("sound.csv", threeDays()).string() + "'");
  EXPECT_EQ(sound.status, 0);
  EXPECT_TRUE(sound.errLines.empty());
}

// Rows whose bar number the feed drops are written and told of; --strict stops at the first.
TEST_F(ReplayTool, RowsTheFeedDropsAreToldOf) {
  const fs::path bars = write("bars.csv",
                              "bar,date,time,open,high,low,close,volume1,volume2\n"
                              "-5,20240102,930,10,11,9,10.5,100,80\n"
                              "-4,20240103,930,10.5,12,10,11,120,90\n"
                              "1,20240104,930,10.5,12,10,11,120,90\n");
  const RunResult r = run("--key STATICPCL '" + bars.string() + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.errLines, std::vector<std::string>{"qvr-replay: warning: 2 rows with a bar number that neither starts a "
                                                 "new bar nor updates the newest one, the first at " +
                                                 bars.string() + ":2"});
  // The header and three rows: a bar that the feed drops still has its row, so rows and input
  // lines stay matched.
  EXPECT_EQ(lines(r.out).size(), 4u);
  const RunResult strict = run("--key STATICPCL --strict '" + bars.string() + "'");
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.errLines, std::vector<std::string>{"qvr-replay: " + bars.string() +
                                                      ":2: a bar number that neither starts a new bar nor updates "
                                                      "the newest one (--strict)"});
}

// A download to a closed loopback port fails with -3: told of once, naming the
// server and the result; --strict ends the run there, that row unwritten.
TEST_F(ReplayTool, AFailedDownloadIsToldOf) {
  const std::string bars = "'" + write("bars.csv", threeDays()).string() + "'";
  // Set for the started program alone. The space at the end separates it from the program's name
  // in the command.
  const std::string env = "QVR_BOX_SERVER=127.0.0.1:1 ";
  const std::string args = " --key SWINGRSI --param download=1 " + bars;
  const RunResult failed = run(args, "/dev/null", QVR_REPLAY_PROGRAM, env);
  ASSERT_EQ(failed.status, 0);
  // The outputs are those of no download at all.
  const RunResult none = run(" --key SWINGRSI " + bars, "/dev/null", QVR_REPLAY_PROGRAM, env);
  ASSERT_EQ(none.status, 0);
  EXPECT_TRUE(none.errLines.empty());
  // The failure shows only in the warning, while the bars are replayed as if nothing had been
  // asked for.
  EXPECT_EQ(failed.out, none.out);
  const std::string text =
      "a failed box download from 127.0.0.1:1 (result -3: no answer from the box server (no "
      "valid address, host not found, no connection, or none in time))";
  const std::string at = expand(bars, "'", "") + ":2";
  // The count is 1 although the file has five bars. Unlike the warnings about the bars themselves,
  // this one names the key.
  EXPECT_EQ(failed.errLines,
            std::vector<std::string>{"qvr-replay: warning: SWINGRSI: 1 row with " + text + ", the first at " + at});
  const RunResult strict = run(" --strict" + args, "/dev/null", QVR_REPLAY_PROGRAM, env);
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.errLines, std::vector<std::string>{"qvr-replay: " + at + ": SWINGRSI: " + text + " (--strict)"});
  EXPECT_EQ(lines(strict.out).size(), 1u);  // the header alone
}

TEST_F(ReplayTool, AFileWithoutBarsIsAnErrorThatWritesNothing) {
  // After the header come an empty line and one of blanks; neither counts as a bar or as a
  // malformed line.
  const fs::path bars = write("empty.csv", std::string(kHeader) + "\n  \n");
  for (const std::string& mode : {std::string("--key STATICPCL"), "--all '" + (dir_ / "out").string() + "'"}) {
    const RunResult r = run(mode + " '" + bars.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errLines, std::vector<std::string>{"qvr-replay: no bars in " + bars.string()});
    EXPECT_EQ(r.out, "");
  }
  // The run of all keys has to find out that there are no bars before it creates its directory.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  // Read from standard input, the bars have no path, and the message says <stdin> in its place.
  EXPECT_EQ(run("--key STATICPCL -", bars.string()).errLines,
            std::vector<std::string>{"qvr-replay: no bars in <stdin>"});
}

// The program copied into a tree that holds the early library alone, where
// a build tree or an installation puts it.
TEST_F(ReplayTool, BuildLoadsItsOwnLibraryFromTheBuildTreeOrTheInstallation) {
  const fs::path bars = write("bars.csv", threeDays());
  const std::string early = std::string(QVR_BUILD_TREE) + "/early/libQVRIndicators.so";
  const std::string args = "--key SWINGRSI --updates 3 '" + bars.string() + "'";
  // The early library named by its path gives the output that each layout below has to reproduce
  // by finding its own copy.
  const RunResult expected = run("--library '" + early + "' " + args);
  ASSERT_EQ(expected.status, 0);
  // Where the program and the library lie relative to each other: in a build tree the library's
  // directory is beside the program, in an installation it is under lib next to bin. The two use
  // separate top directories, so neither can find the other's library.
  const struct {
    const char* program;
    const char* library;
  } layouts[] = {{"tree/qvr-replay", "tree/early/libQVRIndicators.so"},
                 {"prefix/bin/qvr-replay", "prefix/lib/qvrindicators/early/libQVRIndicators.so"}};
  for (const auto& layout : layouts) {
    fs::create_directories((dir_ / layout.library).parent_path());
    fs::create_directories((dir_ / layout.program).parent_path());
    // The program is copied rather than linked, so that the place it runs from is the new tree and
    // not the build tree.
    fs::copy_file(QVR_REPLAY_PROGRAM, dir_ / layout.program);
    fs::copy_file(early, dir_ / layout.library);
    const std::string program = (dir_ / layout.program).string();
    const RunResult r = run("--build early " + args, "/dev/null", program);
    EXPECT_EQ(r.status, 0) << layout.program << ": " << (r.errLines.empty() ? "" : r.errLines[0]);
    EXPECT_EQ(r.out, expected.out) << layout.program;
    // Without --build the full library is looked for, and is not there.
    const RunResult full = run(args, "/dev/null", program);
    EXPECT_EQ(full.status, 1);
    ASSERT_EQ(full.errLines.size(), 1u);
    // Only the end of the path is checked, as it is common to both layouts.
    EXPECT_NE(full.errLines[0].find("full/libQVRIndicators.so"), std::string::npos) << full.errLines[0];
    // --library still names the file.
    const RunResult named =
        run("--build early --library '" + (dir_ / "none.so").string() + "' " + args, "/dev/null", program);
    ASSERT_EQ(named.errLines.size(), 1u);
    // The early library is in place and would load, so this error shows that --library wins over
    // the search that --build leads to.
    EXPECT_NE(named.errLines[0].find("cannot load library " + (dir_ / "none.so").string()), std::string::npos);
  }
}

}  // namespace
