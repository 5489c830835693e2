#pragma once

#include <string>

// The shortest decimal text that reads back to the same double, in the %g style
// (1e+20, not 21 digits: every CSV reader takes it as a floating-point number);
// "nan", "inf" and "-inf" for the non-finite values.
std::string formatNumber(double v);
