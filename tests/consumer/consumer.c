/* A C host built against an installed QVRIndicators: prints the header's version,
 * the library's test value and the STATICPCL levels after two bars. */
#include <stdio.h>

#include "qvr/indicators.h"

int main(void) {
  int id = QVR_IndicatorInit("consumer", "STATICPCL", "AAPL");
  int i;
  if (id < 0) {
    fprintf(stderr, "cannot create STATICPCL\n");
    return 1;
  }
  QVR_IndicatorSetBar(id, 1, 20240102, 930, 187.2, 188.4, 186.9, 188.0, 5e5, 4e5);
  QVR_IndicatorSetBar(id, 2, 20240103, 930, 188.1, 189.0, 187.5, 188.7, 6e5, 3e5);
  printf("version %s\n", QVR_VERSION_STRING);
  printf("test %.17g\n", QVR_IndicatorTest());
  for (i = 0; i < 10; ++i) printf("level %d %.17g\n", i, QVR_IndicatorValue(id, i));
  return 0;
}
