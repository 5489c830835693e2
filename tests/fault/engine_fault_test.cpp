// The engine while memory runs out: a call refuses the job whole (nothing fed),
// or feeds every group whose instances could be made and counts the others;
// never a crash, an exception across the boundary, or a group fed by halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failing_allocator.h"
#include "qvr/engine.h"

namespace qvr {
namespace {

constexpr int kRows = 600, kOutputs = 2;

// A call over kRows rows of `groups` interleaved groups (1: a lone group, without codes), each group's bar
// times rising; `profiled`: MARKETMAP's window and the summary of a profile of 3 buckets, else RATIO's
// first outputs.
struct Call {
  int groups;
  int rows;
  std::vector<int32_t> date, time, codes;
  std::vector<double> open, high, low, close, volume;
  int32_t outputs[kOutputs] = {0, 1};
  std::vector<double> out;
  const char* symbols[3] = {"A", "B", "C"};
  QVR_EngineProfile profile{3, 100, 500, 0, 1};
  QVR_EngineLane lane{};
  QVR_EngineJob job{};

  Call(int groupCount, bool profiled)
      : groups(groupCount),
        rows(kOutputs + (profiled ? QVR_ENGINE_SUMMARY_ROWS : 0)),
        out(static_cast<size_t>(rows) * kRows, -7.0) {
    for (int r = 0; r < kRows; ++r) {
      const double price = 100 + (r * 37 % 11) * 0.25;
      date.push_back(20240102);
      time.push_back(r / groups);
      codes.push_back(r % groups);
      open.push_back(price);
      high.push_back(price + 1);
      low.push_back(price - 1);
      close.push_back(price + 0.5);
      volume.push_back(100 + r);
    }
    lane.key = profiled ? "MARKETMAP" : "RATIO";
    lane.profile = profiled ? &profile : nullptr;
    lane.outputs = outputs;
    lane.outputCount = kOutputs;
    lane.out = out.data();
    lane.outStride = kRows;
    job.abi = QVR_ENGINE_ABI;
    job.lanes = &lane;
    job.laneCount = 1;
    job.symbols = symbols;
    job.codes = groups > 1 ? codes.data() : nullptr;
    job.codeBytes = 4;
    job.groupCount = groups;
    job.positions = kRows;
    job.bars = {nullptr,     date.data(), time.data(),  nullptr,       open.data(),
                high.data(), low.data(),  close.data(), volume.data(), volume.data()};
    job.calls = 2;
    job.inOrder = 1;
    job.tallied = 1;
    job.warmup = QVR_ENGINE_WARMUP_NAN;  // each instance with room for its outputs' warm-up
    job.threads = 1;
  }
};

// With each allocation of a call in turn failing, until a call needs no more than were let through.
void feedWhileMemoryRunsOut(int groups, bool profiled) {
  Call whole(groups, profiled);
  ASSERT_EQ(QVR_EngineRun(&whole.job), QVR_ENGINE_FED);
  ASSERT_EQ(whole.job.uncreated, 0);
  ASSERT_EQ(std::count(whole.out.begin(), whole.out.end(), -7.0), 0) << "a slot the whole call left unwritten";
  bool succeeded = false;
  for (long k = 0; k < 1000 && !succeeded; ++k) {
    Call call(groups, profiled);
    fault::failAfter(k);
    const int result = QVR_EngineRun(&call.job);
    const long attempts = fault::attempted();
    fault::neverFail();
    succeeded = attempts <= k;
    if (result == QVR_ENGINE_NO_MEMORY) {
      EXPECT_FALSE(succeeded) << "refused without a failed allocation (" << k << ")";
      continue;
    }
    ASSERT_EQ(result, QVR_ENGINE_FED) << "allocation " << k;
    // Each group's rows hold the whole run's values, or its instance was not made and they are untouched or 0.
    int unfed = 0;
    for (int g = 0; g < groups; ++g) {
      bool same = true, untouched = true;
      for (int j = 0; j < call.rows; ++j) {
        for (int r = g; r < kRows; r += groups) {
          const double have = call.out[j * kRows + r], want = whole.out[j * kRows + r];
          same &= std::memcmp(&have, &want, sizeof have) == 0;
          untouched &= have == -7.0 || have == 0.0;
        }
      }
      EXPECT_TRUE(same || untouched) << "group " << g << " fed by halves at allocation " << k;
      unfed += !same;
    }
    EXPECT_EQ(unfed, call.job.uncreated) << "allocation " << k;
    EXPECT_EQ(call.job.uncreated > 0, !succeeded) << "allocation " << k;
  }
  EXPECT_TRUE(succeeded) << "a call needs over 1000 allocations";
}

TEST(EngineFaults, ACallFeedsWholeGroupsOrNothing) {
  for (const bool profiled : {false, true}) {
    for (const int groups : {3, 1}) {
      SCOPED_TRACE(testing::Message() << groups << " groups, profiled " << profiled);
      feedWhileMemoryRunsOut(groups, profiled);
    }
  }
}

}  // namespace
}  // namespace qvr
