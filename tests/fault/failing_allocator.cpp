/*
 * Puts one gate in front of the replaced forms of operator new: it counts the attempt and decides
 * whether malloc is reached. The test sets the countdown, runs the code and reads the count before
 * the next reset clears it. Since memory comes from malloc, each delete form can simply free it.
 */
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace qvr::fault {
namespace {
std::atomic<long> remaining{-1};
std::atomic<long> attempts{0};

bool allowed() {
  attempts.fetch_add(1, std::memory_order_relaxed);
  long left = remaining.load(std::memory_order_relaxed);
  if (left < 0) return true;
  // Zero is not counted down further, so failures last until the next reset. After failAfter(1),
  // one allocation succeeds and later ones fail.
  if (left == 0) return false;
  remaining.store(left - 1, std::memory_order_relaxed);
  return true;
}
}  // namespace

void failAfter(long countdown) {
  attempts = 0;
  remaining = countdown;
}
void neverFail() {
  attempts = 0;
  remaining = -1;
}
long attempted() { return attempts.load(); }

}  // namespace qvr::fault

void* operator new(std::size_t n) {
  if (!qvr::fault::allowed()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhaustion.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwarding counts an array request once.
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return qvr::fault::allowed() ? std::malloc(n ? n : 1) : nullptr;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The deletes a nothrow new calls when the constructor it ran throws.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
