// SWINGRSI's box download through the seven functions: how long the host's
// thread is held by one download of a reply of range(0) five-box lines from a
// server on 127.0.0.1, read and parsed. Each iteration is a new instance, as a
// download happens once per instance.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_bars.h"
#include "support/box_test_server.h"

namespace qvr::bench {
namespace {

std::string reply(int lines) {
  std::string body;
  for (int i = 0; i < lines; ++i)
    body += "4123.25:4125.5:4127.75:" + std::to_string(1 + i % 9) +
            ":4101:4102.25:4103.5:2:0:0:0:0:4090.5:4091.75:4093:1:4080:4081.5:4083:3\r\n";
  return body;
}

void boxDownload(benchmark::State& state) {
  const std::string body = reply(static_cast<int>(state.range(0)));
  test::BoxTestServer server({test::reply(200, body)});
  test::ScopedEnvironment setting("QVR_BOX_SERVER", server.address().c_str());
  for (auto _ : state) {
    const int id = QVR_IndicatorInit("bench", "SWINGRSI", "ES");
    QVR_IndicatorSetParameter(id, 3, 1.0);
    if (feedBar(id, 1) != 0) state.SkipWithError("download failed");
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, 3));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(boxDownload)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr::bench
