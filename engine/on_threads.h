#pragma once

#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace qvr::engine {

// job(0..n-1), each on a thread of its own where one can be had, else here
// (the results are the same on any thread).
template <typename Job>
void onThreads(int64_t n, Job job) {
  std::vector<std::thread> threads;
  threads.reserve(n);  // may throw, before anything runs
  for (int64_t i = 1; i < n; ++i) {
    try {
      threads.emplace_back(job, i);
    } catch (const std::exception&) {
      job(i);
    }
  }
  job(0);
  for (std::thread& t : threads) t.join();
}

}  // namespace qvr::engine
