#pragma once

#include <string>
#include <vector>

#include "bars_csv.h"

// A parameter given on the command line: "--param INDEX=VALUE" (key empty) or
// "--param KEY:INDEX=VALUE", NAME in place of INDEX naming it as --list does.
struct ParamSetting {
  std::string key;
  int index = 0;
  double value = 0;
  std::string name;  // empty when given by index
};

enum class Mode { Single, All, List };

struct Options {
  Mode mode = Mode::Single;
  bool json = false;
  bool version = false;    // --version: print the version and stop
  bool strict = false;     // a suspect row ends the run
  bool warmupNan = false;  // --warmup nan: nan in place of the values of outputs not yet defined
  std::string library;
  std::string build;
  std::string key;
  std::string symbol;
  std::string outputs;
  std::string allDirectory;
  std::string csv;
  int updates = 0;  // calls per bar; 0 and 1 both mean one call
  VolumeSplit volumeSplit = VolumeSplit::Volume1;
  std::vector<ParamSetting> params;
};

inline constexpr int kMaxUpdates = 10000;

// "full, single-box, ...": every build name, for messages.
std::string buildNameList();

void printUsage(std::ostream& out);

// Fills o from the arguments. On a bad argument returns false with a one-line
// reason in error; sets help when --help was asked for.
bool parseOptions(int argc, char** argv, Options& o, bool& help, std::string& error);

// "INDEX=VALUE", "NAME=VALUE", "KEY:INDEX=VALUE" or "KEY:NAME=VALUE"; a name
// is a letter or '_' followed by letters, digits and '_'.
bool parseParamSetting(const std::string& text, ParamSetting& out);
