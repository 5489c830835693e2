#pragma once

#include <memory>

namespace qvr::testing {

// An instance made as the registry makes one: constructed, then reset once.
template <typename T>
std::unique_ptr<T> created() {
  auto instance = std::make_unique<T>();
  instance->reset();
  return instance;
}

}  // namespace qvr::testing
