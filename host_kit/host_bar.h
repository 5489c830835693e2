#pragma once

// One bar as a host sends it through QVR_IndicatorSetBar: the bar number, the
// date and time, the four prices and the two volumes.
struct HostBar {
  int bar = 0;
  int date = 0;
  int time = 0;
  double open = 0, high = 0, low = 0, close = 0, volume1 = 0, volume2 = 0;
};
