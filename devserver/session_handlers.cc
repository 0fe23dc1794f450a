/*
 * Answers Login and PerformanceCheck. Login checks the body's user and password against
 * StoreData::users under the store lock and sets or clears the Session's login state;
 * PerformanceCheck turns one counter snapshot into name and value records.
 */
#include "devserver/session_handlers.h"

#include <cstdio>
#include <string>

#include "devserver/status.h"

namespace vorn::dev {

namespace {

void HandleLogin(Store& store, Session& session, const Request& req, Reply& reply) {
  // Cleared before parsing, so a malformed or refused Login leaves the connection logged out even
  // after an earlier success.
  session.logged_in = false;
  session.user.clear();
  WireReader r = req.reader();
  std::string user(r.Str());
  std::string password(r.Str());
  if (!r.ok() || r.remaining() != 0) {
    reply.Fail(kStatusBadRequest);
    return;
  }
  bool ok = store.Locked([&](StoreData& d) {
    auto it = d.users.find(user);
    return it != d.users.end() && it->second.password == password;
  });
  if (!ok) {
    reply.Fail(kStatusLoginFailed);
    return;
  }
  session.user = user;
  session.logged_in = true;
}

// Clamps counters to the u32 field: 5000000000 becomes 4294967295, while 7 stays 7.
uint32_t Saturated(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

void HandlePerformanceCheck(const Counters& counters, const Request&, Reply& reply) {
  const CounterSnapshot c = counters.Snapshot();
  auto add = [&reply](std::string_view name, uint64_t value) {
    reply.AddRecord([&](WireWriter& w) {
      w.Str(name);
      w.U32(Saturated(value));
    });
  };
  for (const auto& [name, value] : NamedCounters(c)) add(name, value);
}

}  // namespace

// The registered handlers keep references to store and counters, so both must outlive the table.
void RegisterSessionHandlers(HandlerTable& table, Store& store, const Counters& counters) {
  table.Register(Cmd::kLogin, [&store](Session& s, const Request& req, Reply& reply) {
    HandleLogin(store, s, req, reply);
  });
  table.Register(Cmd::kPerformanceCheck, [&counters](Session&, const Request& req, Reply& reply) {
    HandlePerformanceCheck(counters, req, reply);
  });
}

}  // namespace vorn::dev
