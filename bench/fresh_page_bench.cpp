// The first write to memory the process has never touched, per 4 KB page: the
// system finds and clears a page for it. A swing-driven key's change list
// (8 bytes a bar) takes a fresh page every 512 new bars, so this is a part of
// its new bar that depends on the machine, not on the library.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <chrono>
#include <cstddef>

namespace qvr::bench {
namespace {

void freshPage(benchmark::State& state) {
  constexpr size_t kPage = 4096;
  constexpr size_t kPages = 256;
  for (auto _ : state) {
    void* map = mmap(nullptr, kPage * kPages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      return;
    }
    volatile char* pages = static_cast<char*>(map);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kPages; ++i) pages[i * kPage] = 1;
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    munmap(map, kPage * kPages);
  }
  state.counters["per_page"] =
      benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(freshPage)->UseManualTime();

}  // namespace
}  // namespace qvr::bench
