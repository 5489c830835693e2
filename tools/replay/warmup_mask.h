#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/catalog.h"
#include "library_calls.h"

// The catalog's warm-up of one instance as a host of the seven functions can
// follow it (--warmup nan): counts from the parameters it set and the bars it
// fed; new dates from the bars' dates (and WALLIND's range ends in mode 0).
// Events the tool cannot see (swings, SWINGMAP's window, the download) it takes
// from the outputs: an event is a bar after which an output waiting for that
// event reads differently from before it (the first bar compared with the
// values before any bar). A swing that leaves every such output as it was is
// not seen, so the tool may mask a little longer than the instance would.
class WarmupMask {
 public:
  // Reads the instance's start values; params as set on it.
  WarmupMask(const QvrLibrary& lib, int id, const qvr::KeyInfo& key, const std::vector<std::pair<int, double>>& params);

  // After the calls of one bar (its number and date).
  void noteBar(int32_t bar, int32_t date);
  // Whether output index is defined after the bars noted.
  bool defined(int index) const;

 private:
  struct Events {
    qvr::WarmupEvent event;
    std::vector<int> outputs;      // the outputs read to see it
    std::vector<uint64_t> before;  // their bits after the previous bar
    std::vector<int32_t> bars;     // the bar of each event
  };
  double stored(int index) const;
  // The bar from which events of e count.
  int64_t fromBar(qvr::WarmupEvent e) const;
  const Events& eventsOf(qvr::WarmupEvent e) const;

  const QvrLibrary& lib_;
  int id_;
  const qvr::KeyInfo& key_;
  std::vector<std::pair<int, double>> params_;
  int32_t bars_ = 0;  // the bars stored: the newest bar number, as the instance counts
  int32_t lastDate_ = 0;
  std::vector<Events> events_;
};
