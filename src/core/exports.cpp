// The seven entry points. Each finds its instance in O(1), forwards the call and
// answers the tabulated value for an unknown id; nothing escapes as an exception.
#include "qvr/indicators.h"

#include "core/build.h"
#include "core/catalog.h"
#include "core/key_table.h"
#include "core/registry.h"

using qvr::Indicator;
using qvr::IndicatorRegistry;

extern "C" {

QVR_API int QVR_IndicatorInit(const char*, const char* indicatorKey, const char* symbolText) {
  try {
    const auto catalog = qvr::keyCatalog(qvr::kBuild);
    const qvr::KeyInfo* row = qvr::findKey(qvr::kBuild, indicatorKey);
    if (row == nullptr) return -1;
    // The row's distance from the table's start is the index createIndicator expects, so row and
    // catalog must come from the same build's table. RATIO, the fifth row, gives 4.
    return IndicatorRegistry::add(qvr::createIndicator(static_cast<int>(row - catalog.data())), symbolText);
  } catch (...) {
    return -1;
  }
}

QVR_API int QVR_IndicatorSetBar(int id, int bar, int date, int time, double open, double high, double low, double close,
                                double volume1, double volume2) {
  try {
    // The -1 passed to visit is the answer for an unknown id, the same value the catch returns.
    return IndicatorRegistry::visit(id, -1, [&](Indicator& ind) {
      return ind.setBar({bar, date, time, open, high, low, close, volume1, volume2}, true);
    });
  } catch (...) {
    return -1;
  }
}

QVR_API int QVR_IndicatorSetBarNoCalc(int id, int bar, int date, int time, double open, double high, double low,
                                      double close, double volume1, double volume2) {
  try {
    Indicator* ind = IndicatorRegistry::find(id);
    if (ind != nullptr) ind->setBar({bar, date, time, open, high, low, close, volume1, volume2}, false);
  } catch (...) {
  }
  // Reached on success, for an unknown id and after an exception alike, so the result tells the
  // host nothing about whether the bar was stored.
  return 0;
}

QVR_API int QVR_IndicatorSetParameter(int id, int index, double value) {
  try {
    Indicator* ind = IndicatorRegistry::find(id);
    if (ind == nullptr) return 0;
    ind->setParameter(index, value);
    // 1 means the instance exists and setParameter did not throw; it does not report whether the
    // index or value had an effect.
    return 1;
  } catch (...) {
    return 0;
  }
}

QVR_API double QVR_IndicatorValue(int id, int index) {
  try {
    // 0.0 for an unknown id can also be a genuine output, such as COMBO's squeeze flag when off.
    return IndicatorRegistry::visit(id, 0.0, [&](const Indicator& ind) { return ind.value(index); });
  } catch (...) {
    return 0.0;
  }
}

QVR_API const char* QVR_IndicatorError(int id) {
  const Indicator* ind = IndicatorRegistry::find(id);
  // Hands out the instance's own text without copying it here.
  return ind == nullptr ? nullptr : ind->statusText;
}

QVR_API double QVR_IndicatorTest(void) { return 1.2345; }

}  // extern "C"
