// The native side of bench/web/web_new_bar.mjs, which times the same new bars in
// the web build. Two uses:
//   qvr_web_bench_native bars               the bars both sides feed, as CSV on stdout
//   qvr_web_bench_native LIBRARY KEY COUNT  ns per new bar of KEY (defaults) in the library;
//                                           KEY "-": calls for id 0, which names no instance
// Both sides feed bar n as the walk's bar n mod its length, numbered n, after 1000
// untimed bars, one QVR_IndicatorSetBar each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library_calls.h"
#include "random_walk.h"

namespace {

constexpr int kWalkLength = 1 << 16;
constexpr int kWarmBars = 1000;

const std::vector<HostBar>& walk() {
  static const std::vector<HostBar> bars = randomWalk(42, kWalkLength, {100, 0.3});
  return bars;
}

int feedBar(const QvrLibrary& lib, int id, int n) {
  const HostBar& b = walk()[static_cast<size_t>(n) % walk().size()];
  return lib.setBar(id, n, 20200101 + n / 390, n % 390, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "bars") {
    std::printf("open,high,low,close,volume1,volume2\n");
    for (const HostBar& b : walk())
      std::printf("%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", b.open, b.high, b.low, b.close, b.volume1, b.volume2);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s bars | LIBRARY KEY COUNT\n", argv[0]);
    return 2;
  }
  QvrLibrary lib;
  std::string error;
  if (!loadQvrLibrary(argv[1], lib, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const int id = std::string(argv[2]) == "-" ? 0 : lib.init("bench", argv[2], "SYM");
  const int count = std::atoi(argv[3]);
  if (id < 0 || count <= 0) {
    std::fprintf(stderr, "no instance of %s, or no count\n", argv[2]);
    return 1;
  }
  int n = 0;
  while (n < kWarmBars) feedBar(lib, id, ++n);
  int sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) sink += feedBar(lib, id, ++n);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count() / count + sink * 0.0);
  return 0;
}
