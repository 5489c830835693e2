// Reads its input as a sequence of host calls over the seven entry points: any
// key (also unknown ones and null), any symbol, any parameter index and double,
// bars with any bar number, date, time, prices and volumes, SetBar and
// SetBarNoCalc mixed, unknown ids, and reads of every output range. A crash, a
// sanitizer report, an exception or a hang is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/build.h"
#include "core/catalog.h"
#include "core/registry.h"
#include "qvr/indicators.h"

namespace {

// Once eight instances exist, further creations are skipped, and the call cap bounds the time one
// long input can take.
constexpr int kMaxInstances = 8;
constexpr int kMaxCalls = 4000;

// Special values are the only source of infinities and NaN, because the provider's own
// floating-point draws are finite. The other branches give quarter steps such as 120 + 3 * 0.25 =
// 120.75, prices within 10 of 100, and any finite double.
double anyDouble(FuzzedDataProvider& in) {
  static const double kSpecial[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -1.0,
                                    0.5,
                                    1e-300,
                                    1e300,
                                    -1e300,
                                    1e308,
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    2147483648.0,
                                    -2147483649.0,
                                    100.0,
                                    299.0,
                                    300.0};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.PickValueInArray(kSpecial);
    case 1: return in.ConsumeIntegralInRange<int>(-5, 400) + in.ConsumeIntegralInRange<int>(0, 3) * 0.25;
    case 2: return 100.0 + in.ConsumeFloatingPointInRange<double>(-10.0, 10.0);
    default: return in.ConsumeFloatingPoint<double>();
  }
}

// Half the draws stay in the caller's usual range; the rest split evenly between the edge values
// and any int at all.
int anyInt(FuzzedDataProvider& in, int usualLow, int usualHigh) {
  static const int kSpecial[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
  if (in.ConsumeBool()) return in.ConsumeIntegralInRange<int>(usualLow, usualHigh);
  return in.ConsumeBool() ? in.PickValueInArray(kSpecial) : in.ConsumeIntegral<int>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Instances left from an earlier input would make a finding depend on more than the input that
  // triggered it.
  qvr::IndicatorRegistry::discardAllForTesting();
  const auto keys = qvr::keyCatalog(qvr::kBuild);
  // ids and bars grow together: bars[i] is the last bar number used for ids[i].
  std::vector<int> ids;
  std::vector<int> bars;
  int unknownIdBar = 0;
  // Bytes are checked only between calls. A call that runs out midway still completes, with the
  // provider returning the low end of each range.
  for (int call = 0; call < kMaxCalls && in.remaining_bytes() > 0; ++call) {
    // A pick equal to ids.size() means an arbitrary id: with three instances, 0 to 2 choose one
    // and 3 does not. While none exist, that is the only choice.
    const int pick = ids.empty() ? 0 : in.ConsumeIntegralInRange<int>(0, static_cast<int>(ids.size()));
    const int id = pick == static_cast<int>(ids.size()) ? anyInt(in, 0, 60) : ids[pick];
    // This reference may point into bars, and the push_back in case 0 can invalidate it, so that
    // case must not use it afterwards.
    int& bar = pick == static_cast<int>(ids.size()) ? unknownIdBar : bars[pick];
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: {
        if (ids.size() >= kMaxInstances) break;
        std::string key = in.ConsumeBool() ? keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)].key
                                           : in.ConsumeRandomLengthString(16);
        const std::string symbol = in.ConsumeRandomLengthString(80);
        const bool nullKey = in.ConsumeIntegralInRange<int>(0, 15) == 0;
        const bool nullSymbol = in.ConsumeBool();
        const int made = QVR_IndicatorInit(in.ConsumeBool() ? nullptr : "fuzz", nullKey ? nullptr : key.c_str(),
                                           nullSymbol ? nullptr : symbol.c_str());
        // A negative result means no instance was made, so nothing is recorded.
        if (made >= 0) {
          ids.push_back(made);
          bars.push_back(0);
        }
        break;
      }
      case 1:
      case 2:
      case 3:
      case 4: {
        // Mostly the next bar or an update; sometimes a jump, an older bar or an extreme number.
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
          case 0: break;
          case 1: bar = anyInt(in, -10, 1000); break;
          // Stops at INT_MAX, since signed overflow here would be reported as a finding of the
          // fuzzer's own.
          default: bar = bar < INT_MAX ? bar + 1 : bar; break;
        }
        // Fifty bars share a date, so bar 120 gives 20200103; the other half of the draws ignore
        // the bar number.
        const int date = in.ConsumeBool() ? 20200101 + bar / 50 : anyInt(in, 0, 5);
        const int time = anyInt(in, 0, 2400);
        // Separate declarators are evaluated left to right, which fixes the order of the draws.
        double o = anyDouble(in), h = anyDouble(in), l = anyDouble(in), c = anyDouble(in);
        double v1 = anyDouble(in), v2 = anyDouble(in);
        if (in.ConsumeBool())
          (void)QVR_IndicatorSetBar(id, bar, date, time, o, h, l, c, v1, v2);
        else
          (void)QVR_IndicatorSetBarNoCalc(id, bar, date, time, o, h, l, c, v1, v2);
        break;
      }
      case 5:
      case 6: (void)QVR_IndicatorSetParameter(id, anyInt(in, -2, 20), anyDouble(in)); break;
      case 7: {
        const int first = anyInt(in, -5, 720);
        const int count = in.ConsumeIntegralInRange<int>(1, 64);
        // Falls back to first where the sum would overflow: from INT_MAX - 1, k = 1 reads INT_MAX
        // and k = 2 reads INT_MAX - 1 again.
        for (int k = 0; k < count; ++k) (void)QVR_IndicatorValue(id, first > INT_MAX - k ? first : first + k);
        break;
      }
      case 8: {
        const char* text = QVR_IndicatorError(id);
        // Null is accepted for any id; the trap turns a wrong answer into a crash the fuzzer
        // records.
        if (text != nullptr && text[0] == '\0') __builtin_trap();  // the status text is never empty
        break;
      }
      default:
        if (QVR_IndicatorTest() != 1.2345) __builtin_trap();
        break;
    }
  }
  return 0;
}
