#pragma once

namespace qvr {

// The natural logarithm, correctly rounded (the value is known to about 2^-100
// before the one final rounding), computed with nothing but IEEE additions,
// multiplications and divisions. The C runtimes' log functions differ from one
// another in the last bit for some arguments (Windows' and glibc's both misround
// a few in ten thousand); this one gives the same bits on every platform. Like
// std::log: log(+inf) = +inf, log(0) = -inf, log(x < 0) = NaN, log(NaN) = NaN.
double naturalLog(double x);

}  // namespace qvr
