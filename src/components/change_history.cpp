/*
 * Gives push a fresh block once the newest is full, and frees all blocks at once.
 */
#include "components/change_history.h"

#include <new>

namespace qvr {

bool ChangeHistory::addBlock() {
  if (blocks_.size() == blocks_.capacity()) {
    try {
      blocks_.reserve(blocks_.empty() ? 16 : blocks_.size() * 2);
    } catch (...) {
      return false;
    }
  }
  std::unique_ptr<double[]> block(new (std::nothrow) double[kBlockSize]);
  if (!block) return false;
  end_ = block.get();
  blockEnd_ = end_ + kBlockSize;
  blocks_.push_back(std::move(block));  // room is reserved: nothing thrown
  return true;
}

void ChangeHistory::release() {
  // Swapping with an empty temporary frees the capacity too, which clear() would keep.
  std::vector<std::unique_ptr<double[]>>().swap(blocks_);
  // Equal pointers make the next push call addBlock.
  end_ = nullptr;
  blockEnd_ = nullptr;
}

}  // namespace qvr
