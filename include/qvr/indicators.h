/* QVRIndicators: the host interface.
 *
 * A host creates an indicator instance by key, feeds it bars, sets numbered
 * parameters and reads numbered outputs. Every call is safe for any argument
 * values; an id that names no instance answers -1, 0, 0.0 or NULL as noted.
 * Calls on different instances may come from different threads; calls on one
 * instance must not overlap. */
#ifndef QVR_INDICATORS_H
#define QVR_INDICATORS_H

#include "qvr/version.h"

#if defined(_WIN32)
#  if defined(QVR_BUILDING_LIBRARY)
#    define QVR_API __declspec(dllexport)
#  else
#    define QVR_API __declspec(dllimport)
#  endif
#elif defined(QVR_BUILDING_LIBRARY)
#  define QVR_API __attribute__((visibility("default")))
#else
#  define QVR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Creates an instance of the indicator named by indicatorKey (for example
 * "STATICPCL") and returns its id (35 or more), or -1 for a null or unknown key
 * or when the instance cannot be created. callerId is not used; symbolText may
 * be NULL ("<unk>") and is cut to 49 characters. Both texts are copied. */
QVR_API int QVR_IndicatorInit(const char *callerId, const char *indicatorKey,
                              const char *symbolText);

/* Stores a bar (a new bar, an update of the newest bar, or nothing for an older
 * bar number) and calculates. Returns the calculation's result (0, or a box
 * download failure code), or -1 when no instance has the id. */
QVR_API int QVR_IndicatorSetBar(int id, int bar, int date, int time,
                                double open, double high, double low,
                                double close, double volume1, double volume2);

/* Stores a bar like QVR_IndicatorSetBar without calculating. Returns 0. */
QVR_API int QVR_IndicatorSetBarNoCalc(int id, int bar, int date, int time,
                                      double open, double high, double low,
                                      double close, double volume1,
                                      double volume2);

/* Sets parameter number index; it takes effect at the next calculation.
 * Returns 1, or 0 when no instance has the id. */
QVR_API int QVR_IndicatorSetParameter(int id, int index, double value);

/* Reads output number index (0.0 when no instance has the id). */
QVR_API double QVR_IndicatorValue(int id, int index);

/* The instance's status text, owned by the library and valid for the life of
 * the process; NULL when no instance has the id. */
QVR_API const char *QVR_IndicatorError(int id);

/* Always 1.2345: lets a host check that the library is loaded. */
QVR_API double QVR_IndicatorTest(void);

#ifdef __cplusplus
}
#endif

#endif /* QVR_INDICATORS_H */
