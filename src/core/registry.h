#pragma once

#include <cstdint>
#include <memory>

#include "core/indicator.h"

namespace qvr {

inline constexpr int32_t kFirstId = 35;

// The live instances of the process, by id. Ids are given densely from 35 in
// creation order and never reused; instances live until the process ends.
// Lookups are lock-free and O(1); creation may come from any thread.
class IndicatorRegistry {
 public:
  // Gives the instance the next id, copies the symbol text into it (or "<unk>"),
  // runs its reset and publishes it. Returns the id, or -1 (the instance is
  // dropped, the registry unchanged) when no id or table space is left.
  static int32_t add(std::unique_ptr<Indicator> instance, const char* symbolText) noexcept;

  // The instance with this id, or null.
  static Indicator* find(int32_t id) noexcept;

  // Frees every instance and restarts the ids at 35. Only for single-threaded
  // test harnesses that create instances without end (fuzzers); a host never
  // needs it, and nothing in the seven entry points calls it.
  static void discardAllForTesting() noexcept;
};

}  // namespace qvr
