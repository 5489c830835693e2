#pragma once

#include <string>

// The seven entry points of a loaded QVRIndicators library.
struct QvrLibrary {
  int (*init)(const char*, const char*, const char*) = nullptr;
  int (*setBar)(int, int, int, int, double, double, double, double, double, double) = nullptr;
  int (*setBarNoCalc)(int, int, int, int, double, double, double, double, double, double) = nullptr;
  int (*setParameter)(int, int, double) = nullptr;
  double (*value)(int, int) = nullptr;
  const char* (*error)(int) = nullptr;
  double (*test)() = nullptr;
};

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

// Makes standard output write its bytes unchanged (no CR before LF on Windows).
void useBinaryStandardOutput();
