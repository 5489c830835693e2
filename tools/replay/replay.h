#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bars_csv.h"
#include "core/catalog.h"
#include "forming_bar.h"
#include "library_calls.h"
#include "options.h"
#include "output_columns.h"
#include "warmup_mask.h"

// The parameters of the command line that belong to key, as index and value:
// the plain ones (allowed with --key only) and those naming the key. A setting
// for a key that is not in the build, or an index or name the key has no
// parameter for, is an error.
bool paramsForKey(qvr::Build build, const qvr::KeyInfo& key, const std::vector<ParamSetting>& settings,
                  bool plainAllowed, std::vector<std::pair<int, double>>& params, std::string& error);

// The names, joined by ", ", of key's calculation parameters that have no
// default and are not in params; "" when none is missing. A one-way request
// (rule ExactlyOne) is not such a parameter.
std::string unsetParameters(const qvr::KeyInfo& key, const std::vector<std::pair<int, double>>& params);

// One indicator instance being fed the bars, writing one CSV row per bar.
struct KeyReplay {
  std::string key;
  int id = -1;
  std::vector<OutputColumn> columns;
  std::ostream* out = nullptr;
  std::unique_ptr<WarmupMask> warmup;  // with --warmup nan: writes nan where an output is not yet defined
};

// Drives instances of a loaded library through the bars, each bar fed as
// `updates` calls (see formingBar), its row written after the last.
class Replayer {
 public:
  Replayer(const QvrLibrary& lib, int updates) : lib_(lib), calls_(updates > 1 ? updates : 1) {}

  // Creates an instance of key and sets its parameters; false when the library
  // does not serve the key.
  bool add(const std::string& key, const std::string& symbol, const std::vector<std::pair<int, double>>& params,
           std::vector<OutputColumn> columns, std::ostream& out);
  // The instance added last writes nan for its outputs' warm-up (--warmup nan).
  void maskWarmup(const qvr::KeyInfo& key, const std::vector<std::pair<int, double>>& params);
  void writeHeaders();
  // Feeds the bar to every instance. A call that returns nonzero (a failed
  // download) is handed to failed with its instance's key and result.
  template <typename Failed>
  void feed(const HostBar& bar, Failed&& failed) {
    for (int call = 1; call <= calls_; ++call) {
      const HostBar b = formingBar(bar, call, calls_);
      for (const KeyReplay& r : replays_) {
        const int result =
            lib_.setBar(r.id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
        if (result != 0) failed(r.key, result);
      }
    }
  }
  // Writes each instance's row for the bar fed last.
  void writeRows(const HostBar& bar);
  const std::vector<KeyReplay>& replays() const { return replays_; }

 private:
  const QvrLibrary& lib_;
  int calls_ = 1;
  std::vector<KeyReplay> replays_;
  std::string line_;
};
