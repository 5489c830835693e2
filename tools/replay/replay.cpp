/*
 * Turns command-line settings into index and value pairs for one key, then runs library instances
 * and prints their outputs as CSV. add records each created instance in replays_, and feeding and
 * both writers walk that list in the same order. For each bar, feed must come before writeRows,
 * because a row reads the values the library holds at that moment.
 */
#include "replay.h"

#include <algorithm>
#include <limits>

#include "number_text.h"

namespace {

std::string settingLabel(const ParamSetting& s) {
  return s.name.empty() ? std::to_string(s.index) : "'" + s.name + "'";
}

const qvr::ParamInfo* paramOfSetting(const qvr::KeyInfo& key, const ParamSetting& s) {
  if (s.name.empty()) return qvr::findParam(key.params, s.index);
  for (const qvr::ParamInfo& p : key.params)
    if (s.name == p.name) return &p;
  return nullptr;
}

}  // namespace

bool paramsForKey(qvr::Build build, const qvr::KeyInfo& key, const std::vector<ParamSetting>& settings,
                  bool plainAllowed, std::vector<std::pair<int, double>>& params, std::string& error) {
  // On failure params may still hold the settings accepted before the bad one, so it is meaningful
  // only when the result is true.
  params.clear();
  for (const ParamSetting& s : settings) {
    if (s.key.empty() && !plainAllowed) {
      error = "--param " + settingLabel(s) + "=...: with --all, name the key: KEY:INDEX=VALUE";
      return false;
    }
    // Checked against the whole build before the comparison with this key, so a misspelled key is
    // an error even where settings for other keys are skipped.
    if (!s.key.empty() && qvr::findKey(build, s.key.c_str()) == nullptr) {
      error = "--param: unknown key '" + s.key + "'";
      return false;
    }
    if (!s.key.empty() && s.key != key.key) {
      if (plainAllowed) {
        error = "--param: parameter for " + s.key + ", but the key is " + key.key;
        return false;
      }
      continue;
    }
    const qvr::ParamInfo* param = paramOfSetting(key, s);
    if (param == nullptr) {
      error = "--param: key " + std::string(key.key) + " has no parameter " + settingLabel(s) + " (see --list)";
      return false;
    }
    // The index comes from the catalog row, so settings by name and by index end up alike.
    // Repeated settings are kept in order.
    params.emplace_back(param->index, s.value);
  }
  return true;
}

std::string unsetParameters(const qvr::KeyInfo& key, const std::vector<std::pair<int, double>>& params) {
  std::string names;
  for (const qvr::ParamInfo& p : key.params) {
    if (p.hasDefault || p.rule == qvr::ParamRule::ExactlyOne) continue;
    const bool set = std::any_of(params.begin(), params.end(), [&](const auto& s) { return s.first == p.index; });
    if (!set) names += (names.empty() ? "" : ", ") + std::string(p.name);
  }
  return names;
}

bool Replayer::add(const std::string& key, const std::string& symbol, const std::vector<std::pair<int, double>>& params,
                   std::vector<OutputColumn> columns, std::ostream& out) {
  const int id = lib_.init("qvr-replay", key.c_str(), symbol.empty() ? nullptr : symbol.c_str());
  // A negative id leaves replays_ untouched, so a maskWarmup call belongs only after an add that
  // returned true.
  if (id < 0) return false;
  for (const auto& [index, v] : params) lib_.setParameter(id, index, v);
  // Only the stream's address is kept, so out must outlive the last write.
  replays_.push_back({key, id, std::move(columns), &out, nullptr});
  return true;
}

void Replayer::maskWarmup(const qvr::KeyInfo& key, const std::vector<std::pair<int, double>>& params) {
  // The mask reads the outputs' start values when built, so this has to happen before the first
  // bar is fed.
  KeyReplay& r = replays_.back();
  r.warmup = std::make_unique<WarmupMask>(lib_, r.id, key, params);
}

void Replayer::writeHeaders() {
  for (const KeyReplay& r : replays_) {
    line_ = "date,time";
    for (const auto& c : r.columns) line_ += "," + c.name;
    *r.out << line_ << "\n";
  }
}

void Replayer::writeRows(const HostBar& bar) {
  static const std::string kUndefined = formatNumber(std::numeric_limits<double>::quiet_NaN());
  for (const KeyReplay& r : replays_) {
    // Must precede the defined calls below, which judge by the bars noted so far. It runs once per
    // bar, however many update calls fed it.
    if (r.warmup) r.warmup->noteBar(bar.bar, bar.date);
    line_ = std::to_string(bar.date) + "," + std::to_string(bar.time);
    for (const auto& c : r.columns) {
      line_ += ',';
      line_ += r.warmup && !r.warmup->defined(c.index) ? kUndefined : formatNumber(lib_.value(r.id, c.index));
    }
    *r.out << line_ << "\n";
  }
}
