#include "core/registry.h"

#include <atomic>
#include <mutex>
#include <new>

#include "core/instance_start.h"

namespace qvr {

namespace detail {
constinit InstanceTable instanceTable;
}  // namespace detail

namespace {

using namespace detail;
// Not constinit: mingw-w64's std::mutex has no constexpr constructor, so there it
// is initialised when the library loads, before any entry point can run.
std::mutex creationMutex;
// Chunks 0..allocatedChunks - 1 are allocated (kept across discardAllForTesting);
// written under the mutex, never read by a lookup.
int64_t allocatedChunks = 0;

}  // namespace

int32_t IndicatorRegistry::add(std::unique_ptr<Indicator> instance, const char* symbolText) noexcept {
  std::lock_guard<std::mutex> lock(creationMutex);
  const int64_t index = instanceTable.count.load(std::memory_order_relaxed);
  if (!instance || index >= kMaxInstances) return -1;
  if ((index >> kChunkBits) == allocatedChunks) {
    // The first index of a new chunk, whose slot 0 its base then names.
    Indicator** const chunk = new (std::nothrow) Indicator*[kChunkSize]();
    if (chunk == nullptr) return -1;
    instanceTable.chunkBases[allocatedChunks++] = reinterpret_cast<std::uintptr_t>(chunk) - chunkOffset(index);
  }
  Indicator* raw = instance.release();
  startInstance(*raw, static_cast<int32_t>(kFirstId + index), symbolText);
  slotOf(index) = raw;
  instanceTable.count.store(index + 1, std::memory_order_release);
  return raw->id;
}

void IndicatorRegistry::discardAllForTesting() noexcept {
  std::lock_guard<std::mutex> lock(creationMutex);
  const int64_t count = instanceTable.count.load(std::memory_order_relaxed);
  for (int64_t index = 0; index < count; ++index) {
    Indicator*& slot = slotOf(index);
    delete slot;
    slot = nullptr;
  }
  instanceTable.count.store(0, std::memory_order_release);
}

}  // namespace qvr
