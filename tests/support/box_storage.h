/*
 * Holds N boxes of three levels and a marker each, lends them out through slots(), and compares
 * whole with ==, so a test can check them against a filledWith() copy in one step.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "net/box_slots.h"

namespace qvr::test {

// Box slots owned by a test.
template <std::size_t N>
struct BoxStorage {
  std::array<std::array<double, 3>, N> levels{};
  std::array<int32_t, N> markers{};

  BoxSlots slots() { return BoxSlots(levels, markers); }

  static BoxStorage filledWith(double level, int32_t marker) {
    BoxStorage s;
    for (auto& box : s.levels) box.fill(level);
    s.markers.fill(marker);
    return s;
  }

  bool operator==(const BoxStorage&) const = default;
};

using FiveBoxes = BoxStorage<5>;
using OneBox = BoxStorage<1>;

}  // namespace qvr::test
