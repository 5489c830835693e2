#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace qvr {

// A fixed-capacity ring with a moving head, read backwards from the newest
// element (at(0)). Storage is zero-filled; if it cannot be allocated the ring
// keeps working without it: writes are dropped and reads give 0.
template <typename T, int DefaultCapacity>
class Ring {
 public:
  explicit Ring(int requestedCapacity = DefaultCapacity)
      : capacity_(requestedCapacity > 0 ? requestedCapacity : DefaultCapacity),
        storage_(new (std::nothrow) T[static_cast<size_t>(capacity_)]()) {}

  int capacity() const { return capacity_; }
  bool hasStorage() const { return storage_ != nullptr; }

  void push(T x) {
    head_ = head_ + 1 >= capacity_ ? 0 : head_ + 1;
    if (storage_) storage_[head_] = x;
  }

  void setNewest(T x) {
    if (storage_) storage_[head_] = x;
  }

  // count pushes of x. After capacity pushes every slot holds x, so further
  // pushes change nothing that at() can see and are skipped.
  void pushRepeated(T x, int64_t count) {
    const int64_t n = count < capacity_ ? count : capacity_;
    for (int64_t i = 0; i < n; ++i) push(x);
  }

  // Element n back from the newest. Valid callers pass 0 <= n < capacity;
  // at(capacity) equals at(0), and any other n reads 0 like a never-written slot.
  T at(int n) const {
    if (!storage_ || n < 0 || n > capacity_) return T{};
    int index = head_ - n;
    if (index < 0) index += capacity_;
    return storage_[index];
  }

 private:
  int capacity_;
  int head_ = 0;
  std::unique_ptr<T[]> storage_;
};

using IntSeriesBuffer = Ring<int32_t, 50>;

// A ring of doubles with its window statistics over the newest n elements,
// summed from the newest element to the oldest, one element at a time.
class SeriesBuffer : public Ring<double, 100> {
 public:
  using Ring::Ring;

  double sum(int n) const;
  double average(int n) const;
  void meanAndDeviation(int n, double& mean, double& deviation) const;
  double highest(int n) const;
  double lowest(int n) const;
  double weightedAverage(int n) const;
};

}  // namespace qvr
