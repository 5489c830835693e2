/* A C program built against an installed QVRIndicators engine: prints the
 * engine's version and the STATICPCL levels after the two bars consumer.c
 * feeds, made by the engine as the host library makes them. */
#include <stdint.h>
#include <stdio.h>

#include "qvr/engine.h"

int main(void) {
  const int32_t date[] = {20240102, 20240103}, time[] = {930, 930};
  const double open[] = {187.2, 188.1}, high[] = {188.4, 189.0}, low[] = {186.9, 187.5}, close[] = {188.0, 188.7};
  const double volume1[] = {5e5, 6e5}, volume2[] = {4e5, 3e5};
  const char *symbols[] = {"AAPL"};
  int32_t outputs[10];
  double out[10][2];
  QVR_EngineLane lane = {0};
  QVR_EngineJob job = {0};
  int i, result;
  for (i = 0; i < 10; ++i) outputs[i] = i;
  lane.key = "STATICPCL";
  lane.outputs = outputs;
  lane.outputCount = 10;
  lane.out = &out[0][0];
  lane.outStride = 2;
  job.abi = QVR_ENGINE_ABI;
  job.lanes = &lane;
  job.laneCount = 1;
  job.symbols = symbols;
  job.groupCount = 1;
  job.positions = 2;
  job.bars.date = date;
  job.bars.time = time;
  job.bars.open = open;
  job.bars.high = high;
  job.bars.low = low;
  job.bars.close = close;
  job.bars.volume1 = volume1;
  job.bars.volume2 = volume2;
  job.calls = 1;
  job.warmup = QVR_ENGINE_WARMUP_KEEP;
  job.threads = 1;
  result = QVR_EngineRun(&job);
  if (result != QVR_ENGINE_FED) {
    fprintf(stderr, "the engine refused the job (%d)\n", result);
    return 1;
  }
  printf("version %s\n", QVR_EngineVersion());
  for (i = 0; i < 10; ++i) printf("level %d %.17g\n", i, out[i][1]);
  return 0;
}
