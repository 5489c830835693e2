// Prints the layout of the engine's job structs as the C compiler lays them out:
// each struct's size and its fields' offsets in declaration order (a nested
// struct of arrays as its arrays), for the test that holds the ctypes structs
// of the Python package to them.
#include <cstddef>
#include <cstdio>

#include "qvr/engine.h"

// Writes one JSON object through four printf calls: the first opens the outer brace, the last
// closes it, and the commas between members end the first three, so neither the order nor the
// closing characters of a call can change alone.
int main() {
  // Each format holds one %zu for the size and one per offset, here 1 + 10. The offsets have no
  // names in the JSON, so their position is all that tells a reader which field one belongs to.
  std::printf("{\"bars\": {\"size\": %zu, \"offsets\": [%zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu]},\n",
              sizeof(QVR_EngineBars), offsetof(QVR_EngineBars, bar), offsetof(QVR_EngineBars, date),
              offsetof(QVR_EngineBars, time), offsetof(QVR_EngineBars, stamp), offsetof(QVR_EngineBars, open),
              offsetof(QVR_EngineBars, high), offsetof(QVR_EngineBars, low), offsetof(QVR_EngineBars, close),
              offsetof(QVR_EngineBars, volume1), offsetof(QVR_EngineBars, volume2));
  std::printf(" \"profile\": {\"size\": %zu, \"offsets\": [%zu, %zu, %zu, %zu, %zu]},\n", sizeof(QVR_EngineProfile),
              offsetof(QVR_EngineProfile, bucketCount), offsetof(QVR_EngineProfile, firstBucket),
              offsetof(QVR_EngineProfile, firstMark), offsetof(QVR_EngineProfile, windowLow),
              offsetof(QVR_EngineProfile, windowHigh));
  // Twelve offsets follow the size. A field added to the struct needs both a %zu and an argument
  // at its place in declaration order.
  std::printf(
      " \"lane\": {\"size\": %zu, \"offsets\": [%zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu]},\n",
      sizeof(QVR_EngineLane), offsetof(QVR_EngineLane, key), offsetof(QVR_EngineLane, parameterIndexes),
      offsetof(QVR_EngineLane, parameterValues), offsetof(QVR_EngineLane, parameterCount),
      offsetof(QVR_EngineLane, outputs), offsetof(QVR_EngineLane, outputCount), offsetof(QVR_EngineLane, out),
      offsetof(QVR_EngineLane, outStride), offsetof(QVR_EngineLane, profile), offsetof(QVR_EngineLane, failedCount),
      offsetof(QVR_EngineLane, failedRow), offsetof(QVR_EngineLane, failedResult));
  // offsetof on a member of the nested struct counts from that struct's own start, so its place in
  // the job is added below: with suspects at 200 and count 40 bytes into it, 240 is printed.
  const size_t suspects = offsetof(QVR_EngineJob, suspects);
  // 21 offsets of the job's own fields, then two for the arrays inside suspects, 23 in all. The
  // literal is split over two lines but is a single format.
  std::printf(
      " \"job\": {\"size\": %zu, \"offsets\": [%zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu,"
      " %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu, %zu]}}\n",
      sizeof(QVR_EngineJob), offsetof(QVR_EngineJob, abi), offsetof(QVR_EngineJob, lanes),
      offsetof(QVR_EngineJob, laneCount), offsetof(QVR_EngineJob, symbols), offsetof(QVR_EngineJob, codes),
      offsetof(QVR_EngineJob, codeBytes), offsetof(QVR_EngineJob, groupCount), offsetof(QVR_EngineJob, rows),
      offsetof(QVR_EngineJob, positions), offsetof(QVR_EngineJob, bars), offsetof(QVR_EngineJob, calls),
      offsetof(QVR_EngineJob, instant), offsetof(QVR_EngineJob, inOrder), offsetof(QVR_EngineJob, tallied),
      offsetof(QVR_EngineJob, warmup), offsetof(QVR_EngineJob, threads), offsetof(QVR_EngineJob, slabPositions),
      offsetof(QVR_EngineJob, largestGroup), offsetof(QVR_EngineJob, outOfOrder),
      offsetof(QVR_EngineJob, outOfOrderBefore), offsetof(QVR_EngineJob, uncreated),
      suspects + offsetof(QVR_EngineSuspects, first), suspects + offsetof(QVR_EngineSuspects, count));
  return 0;
}
