// The replay tool's --warmup nan follows the catalog's warm-up from what a host
// of the seven functions sees; the instances themselves know it. Over every key
// of the full build, with and without forming bars, the tool's answer is the
// instance's, bar by bar, but where
// it cannot see an event (WALLIND's swings in mode 1, when the wall stays as it
// was): there it may only answer later, never earlier.
#include <gtest/gtest.h>

#include <string_view>

#include "core/catalog.h"
#include "core/registry.h"
#include "forming_bar.h"
#include "qvr/indicators.h"
#include "support/warmup_settings.h"
#include "warmup_mask.h"

namespace {

QvrLibrary linkedLibrary() {
  QvrLibrary lib;
  lib.init = QVR_IndicatorInit;
  lib.setBar = QVR_IndicatorSetBar;
  lib.setBarNoCalc = QVR_IndicatorSetBarNoCalc;
  lib.setParameter = QVR_IndicatorSetParameter;
  lib.value = QVR_IndicatorValue;
  lib.error = QVR_IndicatorError;
  lib.test = QVR_IndicatorTest;
  return lib;
}

TEST(WarmupMask, AnswersAsTheInstanceDoes) {
  const QvrLibrary lib = linkedLibrary();
  const auto bars = qvr::testing::warmupBars(700);
  int masked = 0;  // answers of "not yet defined"
  for (const qvr::KeyInfo& key : qvr::keyCatalog(qvr::Build::Full)) {
    for (const int calls : {1, 3})  // each bar in one call, or formed over three as a live host sends it
      for (const auto& setting : qvr::testing::warmupSettings(key.key)) {
        const int id = lib.init("warmup test", key.key, "TEST");
        ASSERT_GE(id, 0) << key.key;
        for (const auto& [index, value] : setting) lib.setParameter(id, index, value);
        WarmupMask mask(lib, id, key, setting);
        const qvr::Indicator* instance = qvr::IndicatorRegistry::find(id);
        const bool swingRanges = std::string_view(key.key) == "WALLIND" && !setting.empty();
        for (const auto& b : bars) {
          for (int call = 1; call <= calls; ++call)
            feed(
                lib, id,
                formingBar({b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2}, call, calls));
          mask.noteBar(b.bar, b.date);
          for (const qvr::OutputInfo& o : key.outputs)
            for (int out = o.first; out <= o.last; ++out) {
              const bool tool = mask.defined(out), own = instance->outputDefined(out);
              masked += !tool;
              if (swingRanges)
                ASSERT_TRUE(!tool || own) << key.key << " output " << out << " bar " << b.bar;
              else
                ASSERT_EQ(tool, own) << key.key << " output " << out << " bar " << b.bar;
            }
        }
      }
  }
  EXPECT_GT(masked, 100000);
}

}  // namespace
