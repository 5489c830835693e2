/*
 * Gives the host tests loaded libraries and bars to feed them. A test takes either the shared
 * library, whose registry keeps the instances of earlier tests, or a fresh copy when it depends on
 * exact ids. Both throw if loading fails. Bars from randomWalkBars reach an instance through feed,
 * which returns the entry point's own answer.
 */
#include "host_library.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "support/bars.h"

namespace qvr::host {

std::string libraryPath(Build build) {
  return std::string(QVR_BUILD_TREE) + "/" + libraryFileName(std::string(buildName(build)));
}

const QvrLibrary& sharedLibrary(Build build) {
  static std::mutex mutex;
  static std::map<Build, QvrLibrary> loaded;
  // The lock covers lookup, load and insertion, so two threads cannot load the same build twice.
  // The returned reference outlives it because a map never moves its elements.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(build);
  if (it == loaded.end()) {
    QvrLibrary lib;
    std::string error;
    if (!loadQvrLibrary(libraryPath(build), lib, error)) throw std::runtime_error(error);
    it = loaded.emplace(build, lib).first;
  }
  return it->second;
}

QvrLibrary freshLibraryCopy(Build build) {
  static std::atomic<int> copies{0};
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qvr-host-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // dlopen returns the already loaded image for the same file, so a separate registry needs a
  // separate file; process id and counter keep the names apart.
  const fs::path copy = dir / (std::to_string(copies++) + "-" + std::string(buildName(build)) + ".so");
  fs::copy_file(libraryPath(build), copy, fs::copy_options::overwrite_existing);
  QvrLibrary lib;
  std::string error;
  if (!loadQvrLibrary(copy.string(), lib, error)) throw std::runtime_error(error);
  fs::remove(copy);  // the loaded image stays mapped
  return lib;
}

// The same seed repeats the same prices, and a larger count only extends them. Adding or
// reordering a draw changes the bars of every test. Times are a plain count from 930, so i = 30
// gives 960; barsPerDay must not be zero.
std::vector<HostBar> randomWalkBars(int count, unsigned seed, int barsPerDay) {
  testing::Random random(seed);
  std::vector<HostBar> bars;
  double price = 100.0;
  for (int i = 0; i < count; ++i) {
    const double open = price;
    const double close = std::max(1.0, open + random.normal() * 0.4);
    const double high = std::max(open, close) + random.uniform() * 0.3;
    const double low = std::min(open, close) - random.uniform() * 0.3;
    const double volume = std::floor(100 + random.uniform() * 900);
    const double share = std::floor(volume * random.uniform());
    bars.push_back({i + 1, 20200101 + i / barsPerDay, 930 + i % barsPerDay, open, high, low, close, share,
                    volume - share});
    price = close;
  }
  return bars;
}

int feed(const QvrLibrary& lib, int id, const HostBar& b, bool calculate) {
  auto call = calculate ? lib.setBar : lib.setBarNoCalc;
  return call(id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
}

std::string buildTestName(const ::testing::TestParamInfo<Build>& info) {
  std::string name(buildName(info.param));
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

}  // namespace qvr::host
