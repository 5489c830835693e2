#include "components/change_history.h"

#include <algorithm>

namespace qvr {

namespace {
constexpr size_t kFirstCapacity = 64;
}

ChangeHistory::ChangeHistory() : limit_(entries_.max_size()) {}

ChangeHistory::ChangeHistory(size_t limit) : limit_(std::min(limit, entries_.max_size())) {}

bool ChangeHistory::push(double x) {
  const size_t size = entries_.size();
  if (size == entries_.capacity()) {
    if (size >= limit_) return false;
    // Doubling keeps the cost per entry constant; near the limit it stops there.
    const size_t wanted = size < limit_ / 2 ? std::max(size * 2, kFirstCapacity) : limit_;
    try {
      entries_.reserve(std::min(wanted, limit_));
    } catch (...) {
      return false;
    }
  }
  entries_.push_back(x);  // room is reserved: no allocation, nothing thrown
  return true;
}

void ChangeHistory::release() {
  std::vector<double>().swap(entries_);
}

}  // namespace qvr
