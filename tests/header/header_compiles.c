/* The public header is plain C: every declaration is usable from a C host. */
#include "qvr/indicators.h"

typedef int (*InitFn)(const char *, const char *, const char *);
typedef double (*TestFn)(void);
InitFn header_init_as_c = QVR_IndicatorInit;
TestFn header_test_as_c = QVR_IndicatorTest;

/* So is the engine's. */
#include "qvr/engine.h"

typedef int (*EngineRunFn)(QVR_EngineJob *);
EngineRunFn header_engine_run_as_c = QVR_EngineRun;
