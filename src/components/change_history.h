#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qvr {

// A list of doubles that only grows at its end, kept in fixed blocks so that an
// entry is never moved: appending costs the same at any length, and the space
// beyond the entries is at most one partly filled block.
//
// Growing never throws: when no storage can be had, push answers false and
// leaves the list as it was.
class ChangeHistory {
 public:
  static constexpr size_t kBlockSize = 1024;

  bool push(double x) {
    const size_t offset = size_ % kBlockSize;
    if (offset == 0 && !addBlock()) return false;
    blocks_.back()[offset] = x;
    ++size_;
    return true;
  }
  size_t size() const { return size_; }
  double operator[](size_t i) const { return blocks_[i / kBlockSize][i % kBlockSize]; }

  // Drops every entry and gives the storage back.
  void release();

 private:
  bool addBlock();

  std::vector<std::unique_ptr<double[]>> blocks_;
  size_t size_ = 0;
};

}  // namespace qvr
