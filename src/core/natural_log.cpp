#include "core/natural_log.h"

#include <cstdint>
#include <limits>

#include "core/bit_cast.h"

namespace qvr {
namespace {

// A value hi + lo carried in two doubles, |lo| at most half an ulp of hi.
struct DoubleDouble {
  double hi = 0;
  double lo = 0;
};

constexpr DoubleDouble quickTwoSum(double a, double b) {  // needs |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

constexpr DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's split and exact product; the operands here are far from overflow.
constexpr DoubleDouble split(double a) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

constexpr DoubleDouble twoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = split(a);
  const DoubleDouble y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble add(DoubleDouble x, DoubleDouble y) {
  DoubleDouble s = twoSum(x.hi, y.hi);
  const DoubleDouble t = twoSum(x.lo, y.lo);
  s.lo += t.hi;
  s = quickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return quickTwoSum(s.hi, s.lo);
}

// x + y when no cancellation can lose more than a few bits (|x| well above |y|,
// or the two of one sign): cheaper than add, to about 2^-104 of the larger one.
constexpr DoubleDouble addSloppy(DoubleDouble x, DoubleDouble y) {
  const DoubleDouble s = twoSum(x.hi, y.hi);
  return quickTwoSum(s.hi, s.lo + (x.lo + y.lo));
}

constexpr DoubleDouble multiply(DoubleDouble x, DoubleDouble y) {
  DoubleDouble p = twoProduct(x.hi, y.hi);
  p.lo += x.hi * y.lo + x.lo * y.hi;
  return quickTwoSum(p.hi, p.lo);
}

constexpr DoubleDouble subtractProduct(DoubleDouble r, double q, DoubleDouble y) {
  const DoubleDouble p = multiply({q, 0.0}, y);
  return add(r, {-p.hi, -p.lo});
}

constexpr DoubleDouble divide(DoubleDouble x, DoubleDouble y) {
  const double q1 = x.hi / y.hi;
  DoubleDouble r = subtractProduct(x, q1, y);
  const double q2 = r.hi / y.hi;
  r = subtractProduct(r, q2, y);
  const double q3 = r.hi / y.hi;
  return add(quickTwoSum(q1, q2), {q3, 0.0});
}

constexpr DoubleDouble kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;

// x = m * 2^e with m in [sqrt(1/2), sqrt(2)), for a positive finite x.
struct Reduced {
  double m = 0;
  int64_t e = 0;
};

constexpr Reduced reduce(double x) {
  int64_t e = 0;
  if (x < std::numeric_limits<double>::min()) {  // subnormal: scale into the normal range
    x *= 0x1p54;
    e = -54;
  }
  const uint64_t bits = bitCast<uint64_t>(x);
  e += static_cast<int64_t>(bits >> 52) - 1023;
  double m = bitCast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);  // [1, 2)
  if (m > 2.0 * kSqrtHalf) {
    m *= 0.5;
    e += 1;
  }
  return {m, e};
}

// e * ln 2 + logM, rounded to a double-double.
constexpr DoubleDouble addExponent(int64_t e, DoubleDouble logM) {
  if (e == 0) return logM;
  const double k = static_cast<double>(e);
  DoubleDouble eLn2 = twoProduct(k, kLn2.hi);
  eLn2.lo += k * kLn2.lo;
  return add(quickTwoSum(eLn2.hi, eLn2.lo), logM);
}

// The accurate path, to about 2^-100: ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...)
// with s = (m - 1) / (m + 1). s^2 < 0.0295, so 21 terms reach 2^-106; the terms
// from the 11th on are below 2^-52 of the sum and are added in plain doubles.
constexpr int kTerms = 21;
constexpr int kDoubleDoubleTerms = 11;

struct OddReciprocals {
  DoubleDouble of[kTerms] = {};
  constexpr OddReciprocals() {
    for (int k = 0; k < kTerms; ++k) of[k] = divide({1.0, 0.0}, {static_cast<double>(2 * k + 1), 0.0});
  }
};
constexpr OddReciprocals kOddReciprocals;

constexpr DoubleDouble accurateLog(double x) {
  const Reduced r = reduce(x);
  const double numerator = r.m - 1.0;  // exact: m is within a factor 2 of 1
  const DoubleDouble s = divide({numerator, 0.0}, twoSum(r.m, 1.0));
  const DoubleDouble u = multiply(s, s);
  double tail = kOddReciprocals.of[kTerms - 1].hi;
  for (int k = kTerms - 2; k >= kDoubleDoubleTerms; --k) tail = tail * u.hi + kOddReciprocals.of[k].hi;
  DoubleDouble series = {tail, 0.0};
  for (int k = kDoubleDoubleTerms - 1; k >= 0; --k) series = add(multiply(series, u), kOddReciprocals.of[k]);
  const DoubleDouble half = multiply(s, series);
  return addExponent(r.e, {2.0 * half.hi, 2.0 * half.lo});
}

// The fast path splits m = c (1 + r) with c = 1 + j/128 the nearest table point and
// takes ln m = -ln(1/c) + log1p(r), to about 2^-66. When that leaves the rounding
// in doubt, the accurate path decides.
constexpr int kTableFirst = -38;  // (sqrt(1/2) - 1) * 128, rounded
constexpr int kTableSize = 92;    // up to (sqrt(2) - 1) * 128, rounded

struct LogTable {
  double inverse[kTableSize] = {};  // 1 / c, rounded; exactly 1 for c = 1
  DoubleDouble minusLogInverse[kTableSize] = {};
  constexpr LogTable() {
    for (int j = 0; j < kTableSize; ++j) {
      inverse[j] = 1.0 / (1.0 + (j + kTableFirst) / 128.0);
      const DoubleDouble l = accurateLog(inverse[j]);
      minusLogInverse[j] = {-l.hi, -l.lo};
    }
  }
};
constexpr LogTable kTable;

// log1p(r) - r + r^2/2 = r^3 (1/3 - r/4 + r^2/5 - ... + r^8/11), |r| < 0.0056.
double cubicTail(double r) {
  double p = 1.0 / 11;
  for (int n = 10; n >= 3; --n) p = p * -r + 1.0 / n;
  return r * r * r * p;
}

}  // namespace

double naturalLog(double x) {
  if (!(x > 0.0)) {
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();  // negative or NaN
  }
  if (x == std::numeric_limits<double>::infinity()) return x;

  const Reduced reduced = reduce(x);
  int j = static_cast<int>((reduced.m - 1.0) * 128.0 + (0.5 - kTableFirst));
  j = j < 0 ? 0 : (j >= kTableSize ? kTableSize - 1 : j);
  // m / c - 1 exactly: the product is exact, and its high part lies within a factor 2 of 1.
  const DoubleDouble p = twoProduct(reduced.m, kTable.inverse[j]);
  const DoubleDouble r = twoSum(p.hi - 1.0, p.lo);
  DoubleDouble square = twoProduct(r.hi, r.hi);
  square.lo += 2.0 * r.hi * r.lo;
  DoubleDouble log1p = addSloppy(r, {-0.5 * square.hi, -0.5 * square.lo});
  log1p = addSloppy(log1p, {cubicTail(r.hi), 0.0});
  const DoubleDouble sum = addExponent(reduced.e, addSloppy(kTable.minusLogInverse[j], log1p));

  // Every value within the error bound rounds to sum.hi: that is the answer.
  const double bound = (sum.hi < 0 ? -sum.hi : sum.hi) * 0x1p-62;
  if (sum.hi + (sum.lo + bound) == sum.hi && sum.hi + (sum.lo - bound) == sum.hi) return sum.hi;
  return accurateLog(x).hi;
}

}  // namespace qvr
