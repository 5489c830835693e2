// The first write to memory the process has never touched, per 4 KB page: the
// system finds and clears a page for it. A swing-driven key's change list
// (8 bytes a bar) takes a fresh page every 512 new bars, so this is a part of
// its new bar that depends on the machine, not on the library; FLOATPCL's new
// bar on memory already in place shows how large a part.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_bars.h"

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

// FLOATPCL's new bar as newBar/FLOATPCL times it, but on memory already in
// place. The allocator first takes back 128 MB of blocks that were written,
// below one block that stays in use, so that it cannot return them to the
// system, and cuts the change list's blocks from them (8 bytes a bar: 80 MB for
// the bars timed here). Afterwards malloc_trim returns what is left, so that no
// later benchmark finds memory in place.
void floatPclOnResidentMemory(benchmark::State& state) {
  constexpr size_t kBlock = 64 * 1024;
  constexpr size_t kBlocks = 2048;
  std::vector<void*> blocks;
  for (size_t i = 0; i < kBlocks; ++i) {
    void* block = std::malloc(kBlock);
    if (block == nullptr) break;
    std::memset(block, 1, kBlock);
    blocks.push_back(block);
  }
  void* const above = std::malloc(64);
  for (void* block : blocks) std::free(block);
  if (blocks.size() < kBlocks || above == nullptr) {
    std::free(above);
    state.SkipWithError("no memory to keep in place");
    return;
  }
  timeNewBars(state, QVR_IndicatorInit("bench", "FLOATPCL", "SYM"));
  std::free(above);
  malloc_trim(0);
}
BENCHMARK(floatPclOnResidentMemory)->Iterations(10000000);

}  // namespace
}  // namespace qvr::bench
