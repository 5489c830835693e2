#pragma once

#include <cstddef>
#include <vector>

namespace qvr {

// A list of doubles that only grows at its end. Growing never throws: when the
// storage cannot be enlarged (memory is exhausted, or the list holds `limit`
// entries), push answers false and leaves the list as it was.
class ChangeHistory {
 public:
  ChangeHistory();
  explicit ChangeHistory(size_t limit);

  bool push(double x);
  size_t size() const { return entries_.size(); }
  double operator[](size_t i) const { return entries_[i]; }

  // Drops every entry and gives the storage back.
  void release();

 private:
  std::vector<double> entries_;
  size_t limit_ = 0;
};

}  // namespace qvr
