// The public header is usable from C++: the functions have C linkage.
#include "qvr/indicators.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&QVR_IndicatorValue), double (*)(int, int)>);
static_assert(std::is_same_v<decltype(&QVR_IndicatorError), const char* (*)(int)>);
extern "C" int (*const kCxxInit)(const char*, const char*, const char*) = QVR_IndicatorInit;

#include "qvr/engine.h"

static_assert(std::is_same_v<decltype(&QVR_EngineRun), int (*)(QVR_EngineJob*)>);

// The C++ class compiles with the same warnings as errors, in its own namespace
// beside the library's internal classes of the same name.
#include "core/indicator.h"
#include "qvr/indicator.hpp"

using qvr::Indicator;
using WrapperValues = std::vector<double> (qvrindicators::Indicator::*)(int, int) const;
extern const WrapperValues kWrapperValues;
const WrapperValues kWrapperValues = &qvrindicators::Indicator::values;
