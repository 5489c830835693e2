#pragma once

#include <string>

#include "host_bar.h"
#include "qvr/indicators.h"

// The seven entry points of a loaded QVRIndicators library, of the types the
// public header declares.
struct QvrLibrary {
  decltype(&QVR_IndicatorInit) init = nullptr;
  decltype(&QVR_IndicatorSetBar) setBar = nullptr;
  decltype(&QVR_IndicatorSetBarNoCalc) setBarNoCalc = nullptr;
  decltype(&QVR_IndicatorSetParameter) setParameter = nullptr;
  decltype(&QVR_IndicatorValue) value = nullptr;
  decltype(&QVR_IndicatorError) error = nullptr;
  decltype(&QVR_IndicatorTest) test = nullptr;
};

// Sends b to instance id (with calculation, or stored only).
int feed(const QvrLibrary& lib, int id, const HostBar& b, bool calculate = true);

// Loads the library at path and resolves all seven functions. On failure returns
// false with a one-line reason in error.
bool loadQvrLibrary(const std::string& path, QvrLibrary& lib, std::string& error);

// The file name of the library of one build, relative to the build tree: "full/libQVRIndicators.so"
// or "full/QVRIndicators.dll".
std::string libraryFileName(const std::string& buildName);

// The directory holding the running program, with a trailing separator.
std::string programDirectory();

// The library of one build as found from this program: beside it in the build
// tree (<dir>/<build>/...) or in the installed layout (<dir><installedDirectory><build>/...,
// installedDirectory relative to <dir> with a trailing separator), the first that
// exists; the build tree's path when neither does, for the error to name.
std::string defaultLibraryPath(const std::string& buildName, const std::string& installedDirectory);
