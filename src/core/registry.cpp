#include "core/registry.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace qvr {
namespace {

// An append-only table of instance pointers in fixed chunks that never move.
// Writers fill a slot under the mutex and then publish the new count with a
// release store; readers load the count with acquire and only read slots below it.
constexpr int64_t kChunkBits = 16;
constexpr int64_t kChunkSize = int64_t{1} << kChunkBits;
constexpr int64_t kMaxInstances = int64_t{INT32_MAX} - kFirstId + 1;
constexpr int64_t kChunkCount = (kMaxInstances + kChunkSize - 1) / kChunkSize;

struct Table {
  std::mutex mutex;
  std::atomic<int64_t> count{0};
  Indicator** chunks[kChunkCount] = {};
};

// Not constinit: mingw-w64's std::mutex has no constexpr constructor, so there the
// table is initialised when the library loads, before any entry point can run.
Table table;

void copySymbol(char (&dest)[kSymbolTextLength + 1], const char* symbolText) {
  const char* source = symbolText ? symbolText : "<unk>";
  size_t n = 0;
  while (n < kSymbolTextLength && source[n] != '\0') ++n;
  std::memcpy(dest, source, n);
  dest[n] = '\0';
}

}  // namespace

int32_t IndicatorRegistry::add(std::unique_ptr<Indicator> instance, const char* symbolText) noexcept {
  std::lock_guard<std::mutex> lock(table.mutex);
  const int64_t index = table.count.load(std::memory_order_relaxed);
  if (!instance || index >= kMaxInstances) return -1;
  Indicator**& chunk = table.chunks[index >> kChunkBits];
  if (chunk == nullptr) {
    chunk = new (std::nothrow) Indicator*[kChunkSize]();
    if (chunk == nullptr) return -1;
  }
  Indicator* raw = instance.release();
  raw->id = static_cast<int32_t>(kFirstId + index);
  raw->currentBar = 0;
  copySymbol(raw->symbolText, symbolText);
  std::strcpy(raw->statusText, "no error");
  raw->reset();
  chunk[index & (kChunkSize - 1)] = raw;
  table.count.store(index + 1, std::memory_order_release);
  return raw->id;
}

Indicator* IndicatorRegistry::find(int32_t id) noexcept {
  const int64_t index = static_cast<int64_t>(id) - kFirstId;
  if (index < 0 || index >= table.count.load(std::memory_order_acquire)) return nullptr;
  return table.chunks[index >> kChunkBits][index & (kChunkSize - 1)];
}

void IndicatorRegistry::discardAllForTesting() noexcept {
  std::lock_guard<std::mutex> lock(table.mutex);
  const int64_t count = table.count.load(std::memory_order_relaxed);
  for (int64_t index = 0; index < count; ++index) {
    Indicator*& slot = table.chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    delete slot;
    slot = nullptr;
  }
  table.count.store(0, std::memory_order_release);
}

}  // namespace qvr
