// Calls on different instances from different threads at once: creation under
// contention and lock-free lookups give what a sequential run gives.
#include <cstring>
#include <thread>

#include "host_library.h"

namespace qvr::host {
namespace {

constexpr int kThreads = 8;
constexpr int kInstancesPerThread = 6;

// Feeds one instance and returns every output after every bar.
std::vector<double> drive(const QvrLibrary& lib, int id, unsigned seed) {
  std::vector<double> trace;
  for (const HostBar& b : randomWalkBars(120, seed, 30)) {
    feed(lib, id, b);
    for (int i = 0; i < 10; ++i) trace.push_back(lib.value(id, i));
  }
  return trace;
}

class Threads : public EachBuild {};

TEST_P(Threads, ConcurrentCreatorsFeedersAndReadersMatchASequentialRun) {
  const QvrLibrary lib = freshLibraryCopy(GetParam());
  std::vector<std::vector<double>> expected;
  for (int t = 0; t < kThreads * kInstancesPerThread; ++t) {
    const int id = lib.init("seq", "STATICPCL", "SYM");
    expected.push_back(drive(lib, id, static_cast<unsigned>(t)));
  }
  const int lastSequentialId = lib.init("seq", "STATICPCL", "SYM");
  const int firstConcurrentId = lastSequentialId + 1;

  std::vector<std::vector<double>> traces(kThreads * kInstancesPerThread);
  std::vector<std::vector<int>> ids(kThreads);
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  std::atomic<int> wrongReads{0};
  // Readers look up every id, also those being created right now, and read the
  // idle sequential instances, whose outputs must not move.
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      while (!stop.load()) {
        for (int id = 35; id < lastSequentialId; ++id)
          if (lib.value(id, 3) != expected[id - 35].end()[-7]) ++wrongReads;
        for (int id = lastSequentialId; id < firstConcurrentId + kThreads * kInstancesPerThread + 5; ++id)
          (void)lib.error(id);
      }
    });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int k = 0; k < kInstancesPerThread; ++k) {
        const int slot = t * kInstancesPerThread + k;
        const int id = lib.init("par", "STATICPCL", "SYM");
        ids[t].push_back(id);
        traces[slot] = drive(lib, id, static_cast<unsigned>(slot));
      }
    });
  for (auto& w : workers) w.join();
  stop = true;
  for (auto& r : readers) r.join();

  std::vector<int> all;
  for (const auto& v : ids) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], firstConcurrentId + static_cast<int>(i));
  EXPECT_EQ(wrongReads.load(), 0);
  for (size_t slot = 0; slot < traces.size(); ++slot)
    EXPECT_TRUE(traces[slot] == expected[slot]) << "instance " << slot;
}

QVR_INSTANTIATE_FOR_EACH_BUILD(Threads);

}  // namespace
}  // namespace qvr::host
