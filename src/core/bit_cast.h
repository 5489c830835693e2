#pragma once

#include <type_traits>

namespace qvr {

// std::bit_cast, which emscripten's C++ library lacks. Every platform uses this
// one, the compilers' builtin that std::bit_cast itself is made of, so that no
// platform's bits depend on which library it has; it is usable in constant
// expressions, as the logarithm's tables need.
template <class To, class From>
constexpr To bitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace qvr
