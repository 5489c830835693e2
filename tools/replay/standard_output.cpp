#include "standard_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

void useBinaryStandardOutput() {
#ifdef _WIN32
  // Text mode would turn each line feed into CR LF; the output is the same bytes everywhere.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}
