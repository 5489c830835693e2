#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/catalog.h"
#include "core/indicator.h"
#include "core/warmup_events.h"

namespace qvr {

// Where an instance of T keeps the parameter of one catalog row, and what
// setting it does beyond storing it: the few rules a row cannot express.
template <class T>
struct ParamBinding {
  using IntSlot = int32_t& (*)(T&);
  using DoubleSlot = double& (*)(T&);
  using Then = void (*)(T&);

  enum class Kind { Int, Double, ThenOnly };

  int index;
  Kind kind;
  IntSlot intSlot = nullptr;        // for the rules that truncate to an integer
  DoubleSlot doubleSlot = nullptr;  // for ClampDouble and Unclamped
  // Runs after a host's value was stored (for ExactlyOne: on 1.0, with nothing
  // stored). Not run for the defaults: at creation every component is still in
  // the start state that the defaults describe.
  Then then = nullptr;

  constexpr ParamBinding(int i, IntSlot slot, Then after = nullptr)
      : index(i), kind(Kind::Int), intSlot(slot), then(after) {}
  constexpr ParamBinding(int i, DoubleSlot slot, Then after = nullptr)
      : index(i), kind(Kind::Double), doubleSlot(slot), then(after) {}
  constexpr ParamBinding(int i, Then after) : index(i), kind(Kind::ThenOnly), then(after) {}
};

// The member x.*m0.*m1...: the slot of a parameter, however deep it lies.
template <class T, auto... path>
constexpr auto& member(T& x) {
  return (x.*....*path);
}

// Whether bindings holds one binding per row, in the rows' order, of the kind the row's rule stores.
template <class T>
constexpr bool bindsEveryRow(std::span<const ParamInfo> rows, std::span<const ParamBinding<T>> bindings) {
  if (rows.size() != bindings.size()) return false;
  for (size_t i = 0; i < rows.size(); ++i) {
    using Kind = typename ParamBinding<T>::Kind;
    const ParamRule r = rows[i].rule;
    const Kind wanted = r == ParamRule::ExactlyOne                                 ? Kind::ThenOnly
                        : r == ParamRule::ClampDouble || r == ParamRule::Unclamped ? Kind::Double
                                                                                   : Kind::Int;
    if (bindings[i].index != rows[i].index || bindings[i].kind != wanted) return false;
  }
  return true;
}

// An indicator whose parameters are the catalog rows T::kParams, kept where
// T::kBindings says. Setting one and taking the defaults go through here.
template <class T>
class BoundIndicator : public Indicator {
 public:
  explicit BoundIndicator(unsigned uses) : Indicator(uses) {}

  // The row's rule brings value into range and its slot takes it; an index
  // without a row is ignored.
  void setParameter(int index, double value) final {
    const ParamInfo* row = findParam(T::kParams, index);
    if (row == nullptr) return;
    T& self = static_cast<T&>(*this);
    const ParamBinding<T>& b = T::kBindings[static_cast<size_t>(row - T::kParams.data())];
    if (row->rule == ParamRule::ExactlyOne) {
      if (value == 1.0) b.then(self);
      return;
    }
    storeValue(self, *row, b, value);
    if (b.then) b.then(self);
  }

  double parameterValue(int index) const final {
    const ParamInfo* row = findParam(T::kParams, index);
    if (row == nullptr || row->rule == ParamRule::ExactlyOne) return Indicator::parameterValue(index);
    // The slots are reached through the bindings' references, only to be read.
    T& self = const_cast<T&>(static_cast<const T&>(*this));
    const ParamBinding<T>& b = T::kBindings[static_cast<size_t>(row - T::kParams.data())];
    return b.kind == ParamBinding<T>::Kind::Int ? static_cast<double>(b.intSlot(self)) : b.doubleSlot(self);
  }

  // Defaults only: a class with start values of its own overrides reset and
  // calls applyDefaults there.
  void reset() override { applyDefaults(); }

  // The catalog row's warm-up of T::kOutputs, over the stored parameters, the
  // bars as numbered (a skipped number is a stored copy) and the events T
  // notes in warmupEvents(event), where its rows wait for one.
  bool outputDefined(int index) const final {
    const OutputInfo* row = findOutput(T::kOutputs, index);
    if (row == nullptr) return true;
    const T& self = static_cast<const T&>(*this);
    const auto stored = [&](int p) { return parameterValue(p); };
    if constexpr (requires { self.warmupEvents(WarmupEvent::None); }) {
      const WarmupEvents& events = self.warmupEvents(row->warmup.event);
      return warmupDone(row->warmup, stored, currentBar, events.count,
                        [&](int64_t k) { return events.barsSince(k, currentBar); });
    } else {
      return warmupDone(row->warmup, stored, currentBar, 0, [](int64_t) { return int64_t{0}; });
    }
  }

 protected:
  // Notes an event of kind at the newest bar where the warm-up of T's rows
  // counts it: at or after the bar its rows' `from` names.
  void noteWarmupEvent(WarmupEvents& events, WarmupEvent kind) const {
    for (const OutputInfo& o : T::kOutputs)
      if (o.warmup.event == kind) {
        if (currentBar >= warmupCount(o.warmup.from, [&](int p) { return parameterValue(p); })) events.note(currentBar);
        return;
      }
  }

  // Every row with a default stores it as the row gives it: a whole number for
  // an integer slot, within its range but where the catalog says otherwise.
  void applyDefaults() {
    T& self = static_cast<T&>(*this);
    for (size_t i = 0; i < T::kParams.size(); ++i) {
      const ParamInfo& row = T::kParams[i];
      const ParamBinding<T>& b = T::kBindings[i];
      if (!row.hasDefault) continue;
      if (b.kind == ParamBinding<T>::Kind::Int)
        b.intSlot(self) = static_cast<int32_t>(row.defaultValue);
      else
        b.doubleSlot(self) = row.defaultValue;
    }
  }

 private:
  static void storeValue(T& self, const ParamInfo& row, const ParamBinding<T>& b, double value) {
    if (b.kind == ParamBinding<T>::Kind::Int)
      b.intSlot(self) = paramInt(row, value);
    else
      b.doubleSlot(self) = paramDouble(row, value);
  }
};

}  // namespace qvr
