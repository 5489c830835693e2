/*
 * Derives a partial bar from a finished one by linear interpolation, keeping no state between
 * calls.
 */
#include "forming_bar.h"

HostBar formingBar(const HostBar& b, int call, int calls) {
  // The bar's true high and low appear only here; earlier calls know just two prices.
  if (call >= calls) return b;
  const double part = static_cast<double>(call) / calls;
  HostBar f = b;
  f.close = b.open + (b.close - b.open) * part;
  f.high = f.close > b.open ? f.close : b.open;
  f.low = f.close < b.open ? f.close : b.open;
  f.volume1 = b.volume1 * part;
  f.volume2 = b.volume2 * part;
  return f;
}
