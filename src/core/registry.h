#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/indicator.h"

namespace qvr {

inline constexpr int32_t kFirstId = 35;

namespace detail {

// An append-only table of instance pointers in fixed chunks that never move.
// Writers fill a slot under the registry's mutex and then publish the new count
// with a release store; readers load the count with acquire and only read slots
// below it, so a lookup takes no lock. Chunk c is kept as the address of its
// slot 0 less c * kChunkSize slots, in unsigned (wrapping) arithmetic, so that
// the slot of index i is that base plus i slots: a lookup needs no mask.
inline constexpr int64_t kChunkBits = 16;
inline constexpr int64_t kChunkSize = int64_t{1} << kChunkBits;
inline constexpr int64_t kMaxInstances = int64_t{INT32_MAX} - kFirstId + 1;
inline constexpr int64_t kChunkCount = (kMaxInstances + kChunkSize - 1) / kChunkSize;

struct InstanceTable {
  std::atomic<int64_t> count{0};
  std::uintptr_t chunkBases[kChunkCount] = {};
};

extern InstanceTable instanceTable;

inline std::uintptr_t chunkOffset(int64_t index) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the slots hold pointers
  return static_cast<std::uintptr_t>(index) * sizeof(Indicator*);
}

// The slot of an index whose chunk is allocated.
inline Indicator*& slotOf(int64_t index) {
  return *reinterpret_cast<Indicator**>(instanceTable.chunkBases[index >> kChunkBits] + chunkOffset(index));
}

}  // namespace detail

// The live instances of the process, by id. Ids are given densely from 35 in
// creation order and never reused; instances live until the process ends.
// Lookups are lock-free and O(1); creation may come from any thread.
class IndicatorRegistry {
 public:
  // Gives the instance the next id, copies the symbol text into it (or "<unk>"),
  // runs its reset and publishes it. Returns the id, or -1 (the instance is
  // dropped, the registry unchanged) when no id or table space is left.
  static int32_t add(std::unique_ptr<Indicator> instance, const char* symbolText) noexcept;

  // f(instance) for the instance with this id, or absent when there is none.
  // The index is formed in 32 bits, where an id below 35 wraps beyond any
  // count; every slot below the count holds its instance.
  template <typename Result, typename F>
  static Result visit(int32_t id, Result absent, F&& f) {
    using namespace detail;
    const uint32_t index = static_cast<uint32_t>(id) - static_cast<uint32_t>(kFirstId);
    if (index >= static_cast<uint64_t>(instanceTable.count.load(std::memory_order_acquire))) [[unlikely]]
      return absent;
    return f(*slotOf(index));
  }

  // The instance with this id, or null.
  static Indicator* find(int32_t id) noexcept {
    return visit(id, static_cast<Indicator*>(nullptr), [](Indicator& ind) { return &ind; });
  }

  // Frees every instance and restarts the ids at 35. Only for single-threaded
  // test harnesses that create instances without end (fuzzers); a host never
  // needs it, and nothing in the seven entry points calls it.
  static void discardAllForTesting() noexcept;
};

}  // namespace qvr
