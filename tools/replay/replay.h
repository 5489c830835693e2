#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bars_csv.h"
#include "core/catalog.h"
#include "library_calls.h"
#include "options.h"
#include "output_columns.h"

// The parameters of the command line that belong to key, as index and value:
// the plain ones (allowed with --key only) and those naming the key. A setting
// for a key that is not in the build, or an index or name the key has no
// parameter for, is an error.
bool paramsForKey(qvr::Build build, const qvr::KeyInfo& key, const std::vector<ParamSetting>& settings,
                  bool plainAllowed, std::vector<std::pair<int, double>>& params, std::string& error);

// One indicator instance being fed the bars, writing one CSV row per bar.
struct KeyReplay {
  std::string key;
  int id = -1;
  std::vector<OutputColumn> columns;
  std::ostream* out = nullptr;
};

// Drives instances of a loaded library through the bars, each bar fed as
// `updates` calls (see formingBar) and its row written after the last.
class Replayer {
 public:
  Replayer(const QvrLibrary& lib, int updates) : lib_(lib), calls_(updates > 1 ? updates : 1) {}

  // Creates an instance of key and sets its parameters; false when the library
  // does not serve the key.
  bool add(const std::string& key, const std::string& symbol, const std::vector<std::pair<int, double>>& params,
           std::vector<OutputColumn> columns, std::ostream& out);
  void writeHeaders();
  void feed(const HostBar& bar);
  const std::vector<KeyReplay>& replays() const { return replays_; }

 private:
  const QvrLibrary& lib_;
  int calls_ = 1;
  std::vector<KeyReplay> replays_;
  std::string line_;
};
