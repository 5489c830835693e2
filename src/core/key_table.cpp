#include "core/key_table.h"

#include <array>
#include <new>
#include <string_view>

#include "core/bound_indicator.h"
#include "core/build.h"
#include "core/catalog.h"
#include "qvr_indicator_classes.h"

namespace qvr {
namespace {

using Factory = std::unique_ptr<Indicator> (*)();

template <typename T>
std::unique_ptr<Indicator> make() {
  return std::unique_ptr<Indicator>(new (std::nothrow) T());
}

// Whether each of this build's rows naming className gives the parameter rows
// that T binds, each bound once, in order and of the kind its rule stores.
template <typename T>
constexpr bool bindsItsRows(std::string_view className) {
  for (const KeyInfo& row : keyCatalog(kBuild)) {
    if (std::string_view(row.className) != className) continue;
    if constexpr (requires { T::kParams; }) {
      if (row.params.data() != T::kParams.data() || row.params.size() != T::kParams.size() ||
          !bindsEveryRow<T>(T::kParams, T::kBindings))
        return false;
    } else if (!row.params.empty()) {
      return false;
    }
  }
  return true;
}

struct NamedFactory {
  std::string_view className;
  Factory factory;
  bool bound;  // bindsItsRows
};

// Every indicator class (generated from the headers of src/indicators) under its
// name, which the catalog rows give as text.
#define QVR_CLASS(T) NamedFactory{#T, make<T>, bindsItsRows<T>(#T)},
constexpr NamedFactory kClasses[] = {QVR_FOR_EACH_INDICATOR_CLASS(QVR_CLASS)};
#undef QVR_CLASS

// The entry of kClasses named className, or kNone.
constexpr size_t kNone = std::size(kClasses);
constexpr size_t classOf(std::string_view className) {
  for (size_t i = 0; i < std::size(kClasses); ++i)
    if (kClasses[i].className == className) return i;
  return kNone;
}

constexpr auto kRows = keyCatalog(kBuild);

constexpr bool everyRowNamesAClass() {
  for (const KeyInfo& row : kRows)
    if (classOf(row.className) == kNone) return false;
  return true;
}
static_assert(everyRowNamesAClass(), "a catalog row names a class the key table does not know");

constexpr bool everyClassBindsItsRows() {
  for (const NamedFactory& c : kClasses)
    if (!c.bound) return false;
  return true;
}
static_assert(everyClassBindsItsRows(), "a class's parameter bindings do not match its catalog rows");

// One factory per row of this build's key table, found by the row's class name.
constexpr auto kFactories = [] {
  std::array<Factory, kRows.size()> factories{};
  for (size_t i = 0; i < kRows.size(); ++i) factories[i] = kClasses[classOf(kRows[i].className)].factory;
  return factories;
}();

}  // namespace

std::unique_ptr<Indicator> createIndicator(int keyIndex) noexcept {
  if (keyIndex < 0 || keyIndex >= static_cast<int>(kFactories.size())) return nullptr;
  try {
    return kFactories[keyIndex]();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace qvr
