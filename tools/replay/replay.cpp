#include "replay.h"

#include "forming_bar.h"
#include "number_text.h"

namespace {

std::string settingLabel(const ParamSetting& s) { return s.name.empty() ? std::to_string(s.index) : "'" + s.name + "'"; }

const qvr::ParamInfo* paramOfSetting(const qvr::KeyInfo& key, const ParamSetting& s) {
  if (s.name.empty()) return qvr::findParam(key.params, s.index);
  for (const qvr::ParamInfo& p : key.params)
    if (s.name == p.name) return &p;
  return nullptr;
}

}  // namespace

bool paramsForKey(qvr::Build build, const qvr::KeyInfo& key, const std::vector<ParamSetting>& settings,
                  bool plainAllowed, std::vector<std::pair<int, double>>& params, std::string& error) {
  params.clear();
  for (const ParamSetting& s : settings) {
    if (s.key.empty() && !plainAllowed) {
      error = "--param " + settingLabel(s) + "=...: with --all, name the key: KEY:INDEX=VALUE";
      return false;
    }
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
    params.emplace_back(param->index, s.value);
  }
  return true;
}

bool Replayer::add(const std::string& key, const std::string& symbol,
                   const std::vector<std::pair<int, double>>& params, std::vector<OutputColumn> columns,
                   std::ostream& out) {
  const int id = lib_.init("qvr-replay", key.c_str(), symbol.empty() ? nullptr : symbol.c_str());
  if (id < 0) return false;
  for (const auto& [index, v] : params) lib_.setParameter(id, index, v);
  replays_.push_back({key, id, std::move(columns), &out});
  return true;
}

void Replayer::writeHeaders() {
  for (const KeyReplay& r : replays_) {
    line_ = "date,time";
    for (const auto& c : r.columns) line_ += "," + c.name;
    *r.out << line_ << "\n";
  }
}

void Replayer::feed(const HostBar& bar) {
  for (int call = 1; call <= calls_; ++call) {
    const HostBar b = formingBar(bar, call, calls_);
    for (const KeyReplay& r : replays_)
      lib_.setBar(r.id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
  }
  for (const KeyReplay& r : replays_) {
    line_ = std::to_string(bar.date) + "," + std::to_string(bar.time);
    for (const auto& c : r.columns) {
      line_ += ',';
      line_ += formatNumber(lib_.value(r.id, c.index));
    }
    *r.out << line_ << "\n";
  }
}
