/*
 * Works out one step of a forming bar straight from the finished bar, keeping no state between
 * calls.
 */
#include "forming_bar.h"

CsvBar formingBar(const CsvBar& b, int call, int calls) {
  // With call at least 1, calls of 0 or 1 also end here, so the division below never sees zero.
  if (call >= calls) return b;
  const double part = static_cast<double>(call) / calls;
  CsvBar f = b;
  f.close = b.open + (b.close - b.open) * part;
  f.high = f.close > b.open ? f.close : b.open;
  f.low = f.close < b.open ? f.close : b.open;
  f.volume1 = b.volume1 * part;
  f.volume2 = b.volume2 * part;
  return f;
}
