// The Python package's grouping of rows: a stable counting sort of each row's
// group code, in slices of rows that threads may count and place at once
// (ctypes releases the GIL for each call). Codes are signed integers of 1, 2, 4
// or 8 bytes; the caller guarantees that every code lies in 0..count-1 and that
// every array holds the rows and codes it is given.
#include <cstdint>

namespace {

template <typename Job>
void withCodes(const void* codes, int32_t codeBytes, Job job) {
  switch (codeBytes) {
    case 1: return job(static_cast<const int8_t*>(codes));
    case 2: return job(static_cast<const int16_t*>(codes));
    case 4: return job(static_cast<const int32_t*>(codes));
    case 8: return job(static_cast<const int64_t*>(codes));
    default: return;
  }
}

}  // namespace

// Adds the rows first..last-1 of each code to counts[code].
extern "C" __attribute__((visibility("default"))) void qvr_batch_count_codes(const void* codes, int32_t codeBytes,
                                                                             int64_t first, int64_t last,
                                                                             int64_t* counts) {
  withCodes(codes, codeBytes, [&](auto c) {
    for (int64_t r = first; r < last; ++r) ++counts[c[r]];
  });
}

// Puts the rows first..last-1 in their places, in row order: next[code] is the
// place of the code's next row and moves on by one for each. Writes order[place]
// = row and places[row] = place.
extern "C" __attribute__((visibility("default"))) void qvr_batch_place_rows(const void* codes, int32_t codeBytes,
                                                                            int64_t first, int64_t last,
                                                                            int64_t* next, int64_t* order,
                                                                            int64_t* places) {
  withCodes(codes, codeBytes, [&](auto c) {
    for (int64_t r = first; r < last; ++r) {
      const int64_t place = next[c[r]]++;
      order[place] = r;
      places[r] = place;
    }
  });
}
