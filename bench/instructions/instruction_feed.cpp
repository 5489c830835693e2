// The host behind the instruction report of scripts/bench. Run under
// valgrind --tool=callgrind --collect-atstart=no with the entry points toggled,
// it loads the standard build's library as a host does and, for every key, counts the
// instructions of 1000 new bars, 1000 updates of the newest bar and 1000 reads
// (cycling over output indexes 0 to 3) after a warm-up of 1000 bars; then the same
// for the few keys at other parameters that the report compares.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <span>
#include <string>

#include "core/catalog.h"
#include "library_calls.h"
#include "support/bars.h"

namespace {

using Library = QvrLibrary;

// Parameters set beyond the defaults (parameters without a default get 5).
struct Setting {
  const char* key;
  int index;
  double value;
};
constexpr Setting kSettings[] = {{"VEGA", 0, 1},     {"VEGA", 6, 1},       {"VEGA", 7, 1},
                                 {"SWINGMAP", 4, 1}, {"MARKETMAP", 0, 40}, {"MARKETMAP", 2, 60}};

// A key once more under a name of its own, with other parameters.
struct Variant {
  const char* name;
  const char* key;
  Setting settings[3];
};
// The widest profile: 199 buckets over offsets 0..298.
constexpr Variant kVariants[] = {
    {"MARKETMAP_WIDEST", "MARKETMAP", {{"MARKETMAP", 0, 199}, {"MARKETMAP", 1, 0}, {"MARKETMAP", 2, 298}}}};

constexpr int kCalls = 1000;

// One-minute bars of a random walk, 390 to a trading day from 09:30.
class MinuteFeed {
 public:
  MinuteFeed(const Library& lib, int id) : lib_(lib), id_(id) {}

  void newBar() {
    ++bar_;
    bars_ = walk_.next();
    volume1_ = static_cast<int>(volumes_.uniform() * 800);
    volume2_ = static_cast<int>(volumes_.uniform() * 800);
    send(bars_.close);
  }

  // The newest bar again, its close moved by a fraction of its range.
  void update(int k) { send(bars_.low + (bars_.high - bars_.low) * (k % 8) / 8.0); }

 private:
  void send(double close) {
    const int minute = (bar_ - 1) % 390;
    const int date = 20200102 + (bar_ - 1) / 390;
    const int time = (9 + (30 + minute) / 60) * 100 + (30 + minute) % 60;
    lib_.setBar(id_, bar_, date, time, bars_.open, bars_.high, bars_.low, close, volume1_, volume2_);
  }

  const Library& lib_;
  int id_;
  qvr::testing::BarWalk walk_{7};
  qvr::testing::Random volumes_{8};
  qvr::testing::Bar bars_;
  int bar_ = 0;
  double volume1_ = 0;
  double volume2_ = 0;
};

// Names the counts since the last dump "<phase> <key> <calls> <parameters set>".
void dump(const char* phase, const char* key, const std::string& parameters) {
  const std::string name = std::string(phase) + " " + key + " " + std::to_string(kCalls) + " " + parameters;
  CALLGRIND_DUMP_STATS_AT(name.c_str());
}

void set(const Library& lib, int id, int index, double value, std::string& parameters) {
  lib.setParameter(id, index, value);
  if (!parameters.empty()) parameters += ", ";
  parameters += std::to_string(index) + " = " + std::to_string(static_cast<int>(value));
}

// False when the library has no instance to give for the key. The counts go
// under name, with those of settings that name the key applied.
bool measure(const Library& lib, const qvr::KeyInfo& key, const char* name, std::span<const Setting> settings) {
  const int id = lib.init("instructions", key.key, "SYM");
  if (id < 0) {
    std::fprintf(stderr, "the library does not serve %s\n", key.key);
    return false;
  }
  std::string parameters;
  for (const qvr::ParamInfo& p : key.params)
    if (!p.hasDefault) set(lib, id, p.index, 5, parameters);
  for (const Setting& s : settings)
    if (std::string(s.key) == key.key) set(lib, id, s.index, s.value, parameters);
  MinuteFeed feed(lib, id);
  for (int i = 0; i < kCalls; ++i) feed.newBar();
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kCalls; ++i) feed.newBar();
  dump("newBar", name, parameters);
  for (int i = 0; i < kCalls; ++i) feed.update(i);
  dump("update", name, parameters);
  volatile double sink = 0;
  for (int i = 0; i < kCalls; ++i) sink = lib.value(id, i & 3);
  (void)sink;
  dump("read", name, parameters);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s STANDARD_LIBRARY\n", argv[0]);
    return 2;
  }
  Library lib;
  std::string error;
  if (!loadQvrLibrary(argv[1], lib, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (const qvr::KeyInfo& key : qvr::keyCatalog(qvr::Build::Standard))
    if (!measure(lib, key, key.key, kSettings)) return 1;
  for (const Variant& v : kVariants)
    for (const qvr::KeyInfo& key : qvr::keyCatalog(qvr::Build::Standard))
      if (std::string(key.key) == v.key && !measure(lib, key, v.name, v.settings)) return 1;
  return 0;
}
