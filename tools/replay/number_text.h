#pragma once

#include <string>

// The shortest decimal text that reads back to the same double ("nan", "inf" and
// "-inf" for the non-finite values).
std::string formatNumber(double v);
