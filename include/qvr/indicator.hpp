// QVRIndicators for C++ hosts: a small class over the seven C functions of
// indicators.h, header-only. Link the library as for the C interface.
//
// The library has no call that frees an instance, so this class has none
// either: every instance lives until the process ends, and destroying (or
// copying) an Indicator object only drops (or copies) its id. Create instances
// once and keep them, as a host keeps its charts' indicators.
#ifndef QVR_INDICATOR_HPP
#define QVR_INDICATOR_HPP

#include <stdexcept>
#include <string>
#include <vector>

#include "indicators.h"

namespace qvrindicators {

// Thrown when the library does not create an instance: an unknown key, or no
// memory for it.
class CreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Indicator {
 public:
  // Creates an instance of key (for example "STATICPCL") for symbol. Throws
  // CreationError naming the key when the library refuses it.
  Indicator(const std::string& key, const std::string& symbol,
            const std::string& caller = "qvrindicators")
      : id_(QVR_IndicatorInit(caller.c_str(), key.c_str(), symbol.c_str())) {
    if (id_ < 0)
      throw CreationError("QVRIndicators cannot create an instance of key '" +
                          key + "'");
  }

  int id() const noexcept { return id_; }

  // Stores the bar and calculates: 0, or a box download failure code.
  int setBar(int bar, int date, int time, double open, double high, double low,
             double close, double volume1, double volume2) const noexcept {
    return QVR_IndicatorSetBar(id_, bar, date, time, open, high, low, close,
                               volume1, volume2);
  }

  // Stores the bar without calculating.
  int setBarNoCalc(int bar, int date, int time, double open, double high,
                   double low, double close, double volume1,
                   double volume2) const noexcept {
    return QVR_IndicatorSetBarNoCalc(id_, bar, date, time, open, high, low,
                                     close, volume1, volume2);
  }

  // Sets parameter index; it takes effect at the next calculation.
  void setParameter(int index, double value) const noexcept {
    QVR_IndicatorSetParameter(id_, index, value);
  }

  double value(int index) const noexcept {
    return QVR_IndicatorValue(id_, index);
  }

  // Outputs first..last, both included; empty when last is below first.
  std::vector<double> values(int first, int last) const {
    std::vector<double> out;
    if (last < first) return out;
    out.reserve(static_cast<size_t>(static_cast<long long>(last) - first + 1));
    for (long long i = first; i <= last; ++i)
      out.push_back(value(static_cast<int>(i)));
    return out;
  }

  // The instance's status text.
  std::string error() const {
    const char* text = QVR_IndicatorError(id_);
    return text != nullptr ? text : "";
  }

 private:
  int id_;
};

}  // namespace qvrindicators

#endif  // QVR_INDICATOR_HPP
