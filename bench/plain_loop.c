/* The plain host loop that the Python run benchmark (python_run.py) measures
 * against: bars already in arrays, one set-bar call per bar and one value call per
 * selected output, into a preallocated array (out[j * rows + r]). */
#include <stdint.h>

typedef int (*SetBarFunction)(int, int, int, int, double, double, double, double, double, double);
typedef double (*ValueFunction)(int, int);

__attribute__((visibility("default"))) void qvr_plain_loop(SetBarFunction setBar, ValueFunction value, int id,
                                                           int64_t rows, const int32_t* date, const int32_t* time,
                                                           const double* open, const double* high, const double* low,
                                                           const double* close, const double* volume1,
                                                           const double* volume2, const int32_t* outputs,
                                                           int32_t outputCount, double* out) {
  for (int64_t r = 0; r < rows; ++r) {
    setBar(id, (int)(r + 1), date[r], time[r], open[r], high[r], low[r], close[r], volume1[r], volume2[r]);
    for (int32_t j = 0; j < outputCount; ++j) out[j * rows + r] = value(id, outputs[j]);
  }
}
