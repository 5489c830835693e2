// A C++ host built against an installed QVRIndicators through indicator.hpp: prints
// what the C host prints.
#include <cstdio>
#include <vector>

#include "qvr/indicator.hpp"

int main() {
  try {
    const qvrindicators::Indicator levels("STATICPCL", "AAPL", "consumer");
    levels.setBar(1, 20240102, 930, 187.2, 188.4, 186.9, 188.0, 5e5, 4e5);
    levels.setBar(2, 20240103, 930, 188.1, 189.0, 187.5, 188.7, 6e5, 3e5);
    std::printf("version %s\n", QVR_VERSION_STRING);
    std::printf("test %.17g\n", QVR_IndicatorTest());
    const std::vector<double> values = levels.values(0, 9);
    for (size_t i = 0; i < values.size(); ++i) std::printf("level %zu %.17g\n", i, values[i]);
  } catch (const qvrindicators::CreationError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
