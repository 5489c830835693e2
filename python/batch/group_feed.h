// The call of the Python package's loop over many groups: what Python hands in
// and what the loop gives back, laid out as batch.py's _GroupFeed mirrors it.
#pragma once

#include <cstdint>

#include "bar_feed.h"

// One call's groups, bars and results. Positions 0..positions-1 number the rows
// in feeding order: position p is row rows[p] of the bar arrays (row p when rows
// is null) and belongs to group codes[p]. The outputs after the bar of row r go
// to out[j * outStride + r].
struct GroupFeed {
  InitFunction init;
  SetParameterFunction setParameter;
  SetBarFunction setBar;
  ValueFunction value;
  const char* caller;
  const char* key;
  const char* const* symbols;  // each group's symbol text
  const int32_t* parameterIndexes;
  const double* parameterValues;
  int32_t parameterCount;
  const void* codes;  // signed integers of codeBytes (1, 2, 4 or 8) bytes, each in 0..groupCount-1
  int32_t codeBytes;
  int64_t groupCount;
  const int64_t* rows;
  int64_t* order;  // room for the positions sorted by the runs of groups that feed them (see group_runs.h)
  int64_t positions;
  BarArrays bars;
  int32_t calls;  // forming-bar calls per bar (1: the bar alone)
  const int32_t* outputs;
  int32_t outputCount;
  double* out;
  int64_t outStride;
  const int64_t* instant;  // each row's order key; null: made from its date and time
  int32_t inOrder;         // nonzero: bar times must go forward within each group
  int32_t tallied;         // nonzero: count the suspect rows
  int32_t threads;
  int64_t slabPositions;
  // Set by the loop: the rows of the largest group; the first position whose bar
  // time does not come after that of the bar before it in its group (that
  // group's feed stopped there), and the position of that bar before, else -1;
  // the groups whose instance could not be made (left unfed); the suspect rows;
  // the rows whose set-bar calls failed.
  int64_t largestGroup;
  int64_t outOfOrder;
  int64_t outOfOrderBefore;
  int64_t uncreated;
  SuspectTally suspects;
  FailedCalls failures;
};
