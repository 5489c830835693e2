#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/numeric.h"

namespace qvr {

// Storage for a ring whose capacity is chosen at construction (the default for a
// non-positive request), zero-filled. When it cannot be allocated, construction
// throws std::bad_alloc: an owner exists whole or not at all.
template <typename T, int DefaultCapacity>
class HeapStorage {
 public:
  static constexpr bool kMirrored = false;

  explicit HeapStorage(int requestedCapacity = DefaultCapacity)
      : capacity_(requestedCapacity > 0 ? requestedCapacity : DefaultCapacity),
        data_(new T[static_cast<size_t>(capacity_)]()) {}

  int capacity() const { return capacity_; }

 protected:
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

 private:
  int capacity_;
  std::unique_ptr<T[]> data_;
};

// Zero-filled storage inside the owner, for a capacity fixed at compile time.
// Mirrored storage is held twice over: slot i + Capacity repeats slot i, so
// that the newest elements, newest first, are one run of memory read downwards
// from slot head + Capacity, whatever the head. A push stores twice; a window
// never wraps.
template <typename T, int Capacity, bool Mirrored = false>
class InlineStorage {
 public:
  static constexpr bool kMirrored = Mirrored;
  static constexpr int capacity() { return Capacity; }

 protected:
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  T data_[Mirrored ? 2 * Capacity : Capacity] = {};
};

// A fixed-capacity ring with a moving head, read backwards from the newest
// element (at(0)), and its window statistics over the newest n elements. A
// window reads the one or two contiguous runs of the storage that hold it,
// newest element first, so it adds and compares in exactly the order of a walk
// through at(0), at(1), ..., at(n - 1).
template <typename T, typename Storage>
class Ring : public Storage {
 public:
  using Storage::capacity;
  using Storage::Storage;

  // Where the next push puts the newest element. Rings of one capacity that are
  // always pushed together find it once and push each with pushAt.
  int nextHead() const { return head_ + 1 >= capacity() ? 0 : head_ + 1; }
  void pushAt(int head, T x) {
    head_ = head;
    setNewest(x);
  }
  void push(T x) { pushAt(nextHead(), x); }

  void setNewest(T x) {
    this->data()[head_] = x;
    if constexpr (Storage::kMirrored) this->data()[head_ + capacity()] = x;
  }

  // count pushes of x. After capacity pushes every slot holds x, so further
  // pushes change nothing that at() can see and are skipped.
  void pushRepeated(T x, int64_t count) {
    const int64_t n = count < capacity() ? count : capacity();
    for (int64_t i = 0; i < n; ++i) push(x);
  }

  // Element n back from the newest. Valid callers pass 0 <= n < capacity;
  // at(capacity) equals at(0), and any other n reads 0 like a never-written slot.
  T at(int n) const {
    if (n == 0) return this->data()[head_];
    if (n < 0 || n > capacity()) return T{};
    if constexpr (Storage::kMirrored) return this->data()[head_ + capacity() - n];
    int index = head_ - n;
    if (index < 0) index += capacity();
    return this->data()[index];
  }

  double sum(int n) const {
    double total = 0;
    forEachNewest(0, n, [&](double x) { total = total + x; });
    return total;
  }

  double average(int n) const { return sum(n) / n; }

  // sum(N) of a mirrored ring as one straight run of N additions, with no loop
  // around them: nothing but the additions waits in the processor's queue.
  template <int N>
  double newestSum() const requires(Storage::kMirrored&& N <= Storage::capacity()) {
    const T* newest = this->data() + head_ + capacity();
    return [newest]<int... k>(std::integer_sequence<int, k...>) {
      double total = 0;
      ((total = total + newest[-k]), ...);
      return total;
    }
    (std::make_integer_sequence<int, N>{});
  }

  // Bounds on newestSum<N>() of elements that are all 0 or above, or NaN
  // (nonNegativeSumBounds).
  template <int N>
  Bounds newestNonNegativeSumBounds() const requires(Storage::kMirrored&& N <= Storage::capacity()) {
    return nonNegativeSumBounds<N>(this->data() + head_ + capacity() - (N - 1));
  }

  void meanAndDeviation(int n, double& mean, double& deviation) const {
    if (n <= 0) {
      mean = 0;
      deviation = 0;
      return;
    }
    mean = sum(n) / n;
    const double m = mean;
    double squares = 0;
    forEachNewest(0, n, [&](double x) {
      const double d = x - m;
      squares = squares + d * d;
    });
    deviation = std::sqrt(squares / n);
  }

  double highest(int n) const {
    if (n <= 0) return 0;
    double result = this->data()[head_];
    forEachNewest(1, n, [&](double x) {
      if (x > result) result = x;
    });
    return result;
  }

  double lowest(int n) const {
    if (n <= 0) return 0;
    double result = this->data()[head_];
    forEachNewest(1, n, [&](double x) {
      if (x < result) result = x;
    });
    return result;
  }

  // highest(n) of this ring and lowest(n) of other, and sum(n) of both: one walk
  // serves two rings that always move together (equal capacity and head).
  void highestAndLowestOf(const Ring& other, int n, double& highest, double& otherLowest) const {
    if (n <= 0) {
      highest = 0;
      otherLowest = 0;
      return;
    }
    double high = this->data()[head_];
    double low = other.data()[other.head_];
    forEachPairFrom(other, 1, n, [&](double x, double y) {
      if (x > high) high = x;
      if (y < low) low = y;
    });
    highest = high;
    otherLowest = low;
  }

  void sumsWith(const Ring& other, int n, double& sum, double& otherSum) const {
    double total = 0;
    double otherTotal = 0;
    forEachPairFrom(other, 0, n, [&](double x, double y) {
      total = total + x;
      otherTotal = otherTotal + y;
    });
    sum = total;
    otherSum = otherTotal;
  }

  // The newest n elements weighted n, n - 1, ..., 1, newest first, over the sum
  // of the weights; a window of no elements divides 0 by it.
  double weightedAverage(int n) const {
    const double total = n >= 1 ? weightedTotalFrom(at(0), n) : 0.0;
    return total / weightsOf(n);
  }

  // The sum that weightedAverage(n) divides by weightsOf(n), for n >= 1, with x
  // as the newest element: a caller that has just stored x passes it on rather
  // than have it read back from its slot.
  double weightedTotalFrom(T x, int n) const {
    double total = 0;
    total = total + static_cast<double>(n) * x;
    int k = 1;
    forEachNewest(1, n, [&](double y) {
      total = total + static_cast<double>(n - k) * y;
      ++k;
    });
    return total;
  }

  static double weightsOf(int n) { return productWithNext(n) * 0.5; }

  // visit(at(k)) for k = from, from + 1, ..., n - 1 (from >= 0).
  template <typename Visit>
  void forEachNewest(int from, int n, Visit&& visit) const {
    const T* d = this->data();
    const int head = head_;
    if constexpr (Storage::kMirrored) {
      if (n <= capacity()) {  // one run: the mirror of the newest down
        const T* newest = d + head + capacity();
        for (int k = from; k < n; ++k) visit(newest[-k]);
        return;
      }
    }
    if (n <= head + 1) {  // one run: d[head - from] down to d[head - n + 1]
      for (int i = head - from; i > head - n; --i) visit(d[i]);
      return;
    }
    const int cap = capacity();
    const int stored = n < cap ? n : cap;
    int k = from;
    for (; k <= head; ++k) visit(d[head - k]);
    for (; k < stored; ++k) visit(d[head - k + cap]);
    for (; k < n; ++k) visit(k == cap ? d[head] : T{});
  }

  // visit(slot) for the storage slots of at(from), ..., at(n - 1), with
  // 0 <= from and n <= capacity; slot(i) reads one. Rings that always move
  // together share their slots.
  template <typename Visit>
  void forEachSlot(int from, int n, Visit&& visit) const {
    const int head = head_;
    if (n <= head + 1) {  // one run: head - from down to head - n + 1
      for (int i = head - from; i > head - n; --i) visit(i);
      return;
    }
    int k = from;
    for (; k <= head; ++k) visit(head - k);
    for (; k < n; ++k) visit(head - k + capacity());
  }

  T slot(int i) const { return this->data()[i]; }
  const T* slots() const { return this->data(); }

  // visit(i, count) for the one or two runs of storage slots i, i - 1, ...,
  // i - count + 1 that hold at(from), ..., at(n - 1) in that order, with
  // 0 <= from < n <= capacity.
  template <typename Visit>
  void forEachSlotRun(int from, int n, Visit&& visit) const {
    const int head = head_;
    if (n <= head + 1) {
      visit(head - from, n - from);
      return;
    }
    if (from <= head) visit(head - from, head + 1 - from);
    const int k = from > head ? from : head + 1;
    visit(head - k + capacity(), n - k);
  }

  // visit(at(k), other.at(k)) for k = from, ..., n - 1 (from >= 0).
  template <typename Visit>
  void forEachPairFrom(const Ring& other, int from, int n, Visit&& visit) const {
    if (other.head_ != head_ || other.capacity() != capacity() || n > capacity()) [[unlikely]] {
      for (int k = from; k < n; ++k) visit(at(k), other.at(k));
      return;
    }
    const T* d = this->data();
    const T* o = other.data();
    forEachSlot(from, n, [&](int i) { visit(d[i], o[i]); });
  }

 private:
  int head_ = 0;
};

using SeriesBuffer = Ring<double, HeapStorage<double, 100>>;
// A ring of doubles inside its owner, for series read on every bar: no storage
// pointer to follow, and a capacity the compiler knows.
template <int Capacity>
using FixedSeries = Ring<double, InlineStorage<double, Capacity>>;
// The same, stored twice over, for a series whose long windows are read often.
template <int Capacity>
using MirroredSeries = Ring<double, InlineStorage<double, Capacity, true>>;

}  // namespace qvr
