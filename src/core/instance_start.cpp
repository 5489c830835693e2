/*
 * Sets an instance's id and texts before reset runs, so reset finds them in place.
 */
#include "core/instance_start.h"

#include <cstring>

namespace qvr {

void startInstance(Indicator& instance, int32_t id, const char* symbolText) {
  const char* source = symbolText ? symbolText : "<unk>";
  size_t n = 0;
  while (n < kSymbolTextLength && source[n] != '\0') ++n;
  std::memcpy(instance.symbolText, source, n);
  instance.symbolText[n] = '\0';
  instance.id = id;
  // From 0, a first bar numbered 5 is stored five times.
  instance.currentBar = 0;
  std::strcpy(instance.statusText, "no error");
  instance.reset();
}

}  // namespace qvr
