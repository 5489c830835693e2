#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qvr {

// A list of doubles that only grows at its end, kept in fixed blocks so that an
// entry is never moved: appending costs the same at any length, and the space
// beyond the entries is at most one partly filled block. An append within a
// block is one store through the end pointer.
//
// Growing never throws: when no storage can be had, push answers false and
// leaves the list as it was.
class ChangeHistory {
 public:
  static constexpr size_t kBlockSize = 1024;

  bool push(double x) {
    if (end_ == blockEnd_ && !addBlock()) [[unlikely]]
      return false;
    *end_++ = x;
    return true;
  }
  size_t size() const {
    return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlockSize + static_cast<size_t>(end_ - blocks_.back().get());
  }
  double operator[](size_t i) const { return blocks_[i / kBlockSize][i % kBlockSize]; }

  // Drops every entry and gives the storage back.
  void release();

 private:
  bool addBlock();

  double* end_ = nullptr;       // past the newest entry
  double* blockEnd_ = nullptr;  // past the newest block
  std::vector<std::unique_ptr<double[]>> blocks_;
};

}  // namespace qvr
