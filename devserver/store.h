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

namespace vorn::dev {

// Accounts that Login accepts. Seeded from the server options (the --users
// file); the user commands may add to it.
struct UserAccount {
  std::string password;
};

// One stored numeric value: time in seconds since 1970, value, status.
struct ValueRecord {
  uint32_t time = 0;
  double value = 0;
  uint16_t status = 0;
};

// A numeric point with its values. The value-write commands define the order
// and the current value.
struct NumericPoint {
  std::vector<ValueRecord> history;
};

struct StoreData {
  std::map<std::string, UserAccount> users;
  // Numeric points by name.
  std::map<std::string, NumericPoint> points;
  // Configuration objects (devserver/config_store.h): point definitions,
  // services, users, identities, instance descriptions, extend data.
  ConfigData config;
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
