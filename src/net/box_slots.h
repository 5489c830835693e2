#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qvr {

// The caller's box slots that a reply is copied into: for each box three
// levels (as the server sends them) and a marker. A reply line carries one
// box per slot, so the slot count also says which reply format is asked for:
// five boxes a line or one.
class BoxSlots {
 public:
  template <std::size_t N>
  BoxSlots(std::array<std::array<double, 3>, N>& levels, std::array<int32_t, N>& markers)
      : levels_(levels), markers_(markers) {
    static_assert(N == 1 || N == 5, "replies carry five boxes a line or one");
  }

  std::size_t count() const { return markers_.size(); }
  std::array<double, 3>& levels(std::size_t box) const { return levels_[box]; }
  int32_t& marker(std::size_t box) const { return markers_[box]; }

 private:
  std::span<std::array<double, 3>> levels_;
  std::span<int32_t> markers_;
};

}  // namespace qvr
