// The devserver's data: everything the commands read and change, kept in
// memory behind one mutex. Handlers reach it only through Locked(), so a
// command sees and leaves a consistent state:
//
//   store.Locked([&](StoreData& d) { d.points[name].history.push_back(r); });
//
// Command families add their members to StoreData, each with a comment on
// what it holds and which commands change it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devserver/config_store.h"
#include "devserver/history_settings.h"
#include "devserver/points.h"

namespace vorn::dev {

// Accounts that Login accepts. Seeded from the server options (the --users
// file); the user commands may add to it.
struct UserAccount {
  std::string password;
};

struct StoreData {
  std::map<std::string, UserAccount> users;
  // Points by name, with current value and history (devserver/points.h).
  // The value writes create and fill them; DeletePointData removes history.
  PointsByName<ValueRecord> points;
  PointsByName<StringRecord> string_points;
  PointsByName<ImageRecord> image_points;
  // The arrival number of the last value stored (0 before the first).
  uint64_t arrivals = 0;
  // Value writes whose body did not parse; nothing of them was stored. (The
  // streamed writes have no answer to report it in; 0x45 also answers -4.)
  uint64_t rejected_value_writes = 0;
  // What the stored values take, about (each value's record, its text or
  // image bytes and its point name), and the bound on it: a value write that
  // would pass it stores nothing, is counted in refused_store_full, and
  // UpdatePointData answers kStatusStoreFull.
  uint64_t stored_bytes = 0;
  uint64_t max_stored_bytes = UINT64_MAX;
  uint64_t refused_store_full = 0;
  // Configuration objects (devserver/config_store.h): point definitions,
  // services, users, identities, instance descriptions, extend data.
  ConfigData config;
  // How the history commands answer (devserver/history_settings.h); tests
  // change it while the server runs.
  HistoryReplySettings history_replies;
};

class Store {
 public:
  // Runs f(StoreData&) with the store locked and returns its result.
  template <class F>
  decltype(auto) Locked(F&& f) {
    std::lock_guard<std::mutex> lock(mu_);
    return std::forward<F>(f)(data_);
  }

 private:
  std::mutex mu_;
  StoreData data_;  // guarded by mu_
};

}  // namespace vorn::dev
