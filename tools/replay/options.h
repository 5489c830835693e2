#pragma once

#include <string>
#include <vector>

// A parameter given on the command line: "--param INDEX=VALUE" (key empty) or
// "--param KEY:INDEX=VALUE".
struct ParamSetting {
  std::string key;
  int index = 0;
  double value = 0;
};

enum class Mode { Single, All, List };

struct Options {
  Mode mode = Mode::Single;
  bool json = false;
  bool version = false;  // --version: print the version and stop
  std::string library;
  std::string build;
  std::string key;
  std::string symbol;
  std::string outputs;
  std::string allDirectory;
  std::string csv;
  int updates = 0;  // calls per bar; 0 and 1 both mean one call
  std::vector<ParamSetting> params;
};

inline constexpr int kMaxUpdates = 10000;

// "full, single-box, ...": every build name, for messages.
std::string buildNameList();

void printUsage(std::ostream& out);

// Fills o from the arguments. On a bad argument returns false with a one-line
// reason in error; sets help when --help was asked for.
bool parseOptions(int argc, char** argv, Options& o, bool& help, std::string& error);

// "INDEX=VALUE" or "KEY:INDEX=VALUE".
bool parseParamSetting(const std::string& text, ParamSetting& out);
