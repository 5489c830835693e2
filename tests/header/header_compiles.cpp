// The public header is usable from C++: the functions have C linkage.
#include "qvr/indicators.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&QVR_IndicatorValue), double (*)(int, int)>);
static_assert(std::is_same_v<decltype(&QVR_IndicatorError), const char* (*)(int)>);
extern "C" int (*const kCxxInit)(const char*, const char*, const char*) = QVR_IndicatorInit;
