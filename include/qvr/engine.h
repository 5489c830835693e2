/* QVRIndicators: the research engine (libqvrengine.so, one per build).
 *
 * One call feeds whole arrays of bars to instances: every group of rows to an
 * instance of its own for each lane (a key with its parameters: the sets of a
 * parameter grid, or several keys), on threads of the call's own, each bar
 * optionally as the calls of a forming bar, and writes the chosen outputs after
 * each bar into arrays the caller owns.
 * The instances live only during the call: each is freed once its group's last
 * row is fed, and a thread holds a bounded number at once. The same compiled
 * indicators as the host library run here; the host library's seven functions
 * are not used and its instances are not touched.
 *
 * Every pointer the job names must cover the rows, groups, sets and outputs it
 * says it has; the engine reads and writes nothing else. */
#ifndef QVR_ENGINE_H
#define QVR_ENGINE_H

#include <stdint.h>

#include "qvr/version.h"

#if defined(_WIN32)
#  if defined(QVR_BUILDING_ENGINE)
#    define QVR_ENGINE_API __declspec(dllexport)
#  else
#    define QVR_ENGINE_API __declspec(dllimport)
#  endif
#elif defined(QVR_BUILDING_ENGINE)
#  define QVR_ENGINE_API __attribute__((visibility("default")))
#else
#  define QVR_ENGINE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The layout of QVR_EngineJob; a job must carry it in its abi field. */
#define QVR_ENGINE_ABI 3

/* The kinds of suspect row counted: a price or volume NaN or infinite, the high
 * below the low, the open or close outside the high-low range, a negative
 * volume. */
#define QVR_ENGINE_SUSPECT_KINDS 4

/* What warmup asks: the library's values as they are, or NaN wherever the
 * instance says the output is not defined yet. */
#define QVR_ENGINE_WARMUP_KEEP 0
#define QVR_ENGINE_WARMUP_NAN 1

/* What QVR_EngineRun returns. */
#define QVR_ENGINE_FED 0
#define QVR_ENGINE_NO_MEMORY \
  1 /* nothing fed: no memory for the call's own bookkeeping */
#define QVR_ENGINE_TOO_MANY_BARS                                         \
  2 /* nothing fed: a group has over 2147483647 rows and there is no bar \
       column */
#define QVR_ENGINE_UNKNOWN_KEY \
  3 /* nothing fed: this build serves no such key (of some lane) */
#define QVR_ENGINE_BAD_JOB \
  4 /* nothing fed: another abi, or counts out of range */

/* One array per bar field, each of the job's rows long. bar may be NULL: bar
 * numbers are then 1, 2, ... within each group in feeding order. stamp, where
 * not NULL, gives each row's wall-clock time in nanoseconds from 1970-01-01
 * 00:00 (as its zone's clock reads it), from which the engine makes the date
 * (yyyymmdd) and time (hhmm; seconds and below dropped) in place of date and
 * time, which may then be NULL. */
typedef struct QVR_EngineBars {
  const int32_t *bar;
  const int32_t *date;
  const int32_t *time;
  const int64_t *stamp;
  const double *open;
  const double *high;
  const double *low;
  const double *close;
  const double *volume1;
  const double *volume2;
} QVR_EngineBars;

/* Of each kind of suspect row, the lowest row fed (-1 when none) and the count.
 */
typedef struct QVR_EngineSuspects {
  int64_t first[QVR_ENGINE_SUSPECT_KINDS];
  int64_t count[QVR_ENGINE_SUSPECT_KINDS];
} QVR_EngineSuspects;

/* The rows of a profile's summary, after the bar of each row: the lower edge
 * of its fullest bucket (the first of the largest; the first NaN where there is
 * one), how many buckets are marked a peak (mark 2), and the lower edges of the
 * nearest zone boundaries (mark 1) at or below and at or above the fullest
 * bucket, the window's low or high where there is none on that side. Bucket j's
 * lower edge is low + j * step, step = (high - low) / bucketCount. All four are
 * NaN where every bucket is. */
#define QVR_ENGINE_SUMMARY_ROWS 4

/* A profile an instance holds as outputs: buckets firstBucket..firstBucket +
 * bucketCount - 1, their marks from firstMark on, the window's low and high. */
typedef struct QVR_EngineProfile {
  int32_t bucketCount; /* at least 1 */
  int32_t firstBucket;
  int32_t firstMark;
  int32_t windowLow;
  int32_t windowHigh;
} QVR_EngineProfile;

/* One instance of each group: its key, its parameters (parameterIndexes[k]
 * set to parameterValues[k] before the first bar, in order) and the outputs
 * read after each bar: output outputs[j] after the bar of row r goes to
 * out[j * outStride + r]. Where profile is not NULL, the summary of that
 * profile follows: its row k to out[(outputCount + k) * outStride + r], from
 * the outputs as they would be read (NaN while undefined under
 * QVR_ENGINE_WARMUP_NAN), without writing them anywhere. The lanes of a job may
 * name one key with other parameters (a parameter grid) or several keys. */
typedef struct QVR_EngineLane {
  const char *key;
  const int32_t *parameterIndexes;
  const double *parameterValues;
  int32_t parameterCount;
  const int32_t *outputs;
  int32_t outputCount;
  double *out;
  int64_t outStride;
  const QVR_EngineProfile *profile;
  /* Set by the call: the rows whose set-bar calls returned nonzero (a failed
   * box download, the first nonzero result of a row's calls), the lowest such
   * row (-1: none) and its result. */
  int64_t failedCount;
  int64_t failedRow;
  int32_t failedResult;
} QVR_EngineLane;

/* A call's work. Positions 0..positions-1 number the rows in feeding order:
 * position p is row rows[p] of the bar arrays (row p when rows is NULL) and
 * belongs to group codes[p] (group 0 when codes is NULL). Each group is fed
 * to an instance of its own for each lane, named symbols[g] (NULL, or a NULL
 * entry: "<unk>"); the instances of a group are fed side by side, each bar
 * read once and handed to each lane in turn. The slots of a row that is not
 * fed (its group stopped, or an instance not made) hold what they held, or 0
 * where rows is NULL. */
typedef struct QVR_EngineJob {
  int32_t abi;
  QVR_EngineLane *lanes;
  int32_t laneCount; /* at least 1 */
  const char *const *symbols;
  const void *codes; /* signed integers of codeBytes (1, 2, 4 or 8) bytes, each
                        in 0..groupCount-1 */
  int32_t codeBytes;
  int64_t groupCount;
  const int64_t *rows;
  int64_t positions;
  QVR_EngineBars bars;
  int32_t calls; /* set-bar calls per bar while it forms, the last the bar
                    itself (1: the bar alone) */
  const int64_t *instant; /* each row's order key; NULL: date * 2^32 + (time -
                             INT32_MIN) */
  int32_t inOrder; /* nonzero: a group stops at its first bar whose key does not
                      rise */
  int32_t tallied; /* nonzero: count the suspect rows */
  int32_t warmup;  /* QVR_ENGINE_WARMUP_KEEP or QVR_ENGINE_WARMUP_NAN */
  int32_t threads; /* at least 1 */
  int64_t slabPositions; /* the positions fed together before the next are read;
                            0: the engine's choice */
  /* Set by the call: the rows of the largest group; the first position whose
   * bar did not come after the one before it in its group and the position of
   * that one before (else -1); the instances that could not be made (their
   * groups left unfed); the suspect rows. */
  int64_t largestGroup;
  int64_t outOfOrder;
  int64_t outOfOrderBefore;
  int64_t uncreated;
  QVR_EngineSuspects suspects;
} QVR_EngineJob;

/* Runs the job; returns one of QVR_ENGINE_FED .. QVR_ENGINE_BAD_JOB. Safe to
 * call from several threads at once, each with a job of its own. */
QVR_ENGINE_API int QVR_EngineRun(QVR_EngineJob *job);

/* The project's version, QVR_VERSION_STRING of the engine's build. */
QVR_ENGINE_API const char *QVR_EngineVersion(void);

/* The build the engine serves ("full", "single-box", ...). */
QVR_ENGINE_API const char *QVR_EngineBuild(void);

#ifdef __cplusplus
}
#endif

#endif /* QVR_ENGINE_H */
