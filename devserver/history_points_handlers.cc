/*
 * Answers the history point list commands from the point definitions in the store.
 * Service-selected lists read a service name and six filter texts, pick under the store lock the
 * definitions of one kind whose Text1 equals the service (any when it is empty) and whose name
 * starts with the first filter, then add one record per point after the lock is released. The EX
 * variant pairs each numeric point with its extend data. Name-selected lists pass a prefix test to
 * SendSelectedPoints. Every handler captures the Store by reference, so the Store must outlive the
 * table's handlers.
 */
#include "devserver/history_points_handlers.h"

#include <string>
#include <vector>

#include "devserver/config_wire.h"
#include "devserver/point_kinds.h"
#include "devserver/point_selection.h"
#include "devserver/status.h"
#include "records/record_forms.h"

namespace vorn::dev {
namespace {

// A name shorter than the prefix compares unequal, so it never matches; an empty prefix matches
// every name.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The selection of the service-selected lists: service name, six filters.
struct ServiceSelection {
  std::string service;
  // Only the first filter text is kept.
  std::string prefix;
};

bool ReadServiceSelection(WireReader& r, ServiceSelection* sel) {
  if (!ReadName(r, &sel->service)) return false;
  sel->prefix = std::string(r.Str());
  // The other five filters are read only to move past them, so AtEnd can still reject trailing
  // bytes.
  for (int i = 0; i < 5; ++i) r.Str();
  return AtEnd(r);
}

template <class Info>
std::vector<Info> ByService(const StoreData& d, const ServiceSelection& sel) {
  std::vector<Info> out;
  for (const auto& [name, def] : PointKind<Info>::Map(d.config)) {
    // The service must equal Text1 exactly.
    if (!sel.service.empty() && Text(def.info.text1) != sel.service) continue;
    if (StartsWith(name, sel.prefix)) out.push_back(WithValue(d, def));
  }
  return out;
}

template <class Info>
void HandleByService(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  ServiceSelection sel;
  if (!ReadServiceSelection(r, &sel)) return reply.Fail(kStatusBadRequest);
  std::vector<Info> chosen;
  // Points are copied under the lock and encoded after it, so the reply is filled without holding
  // the store.
  store.Locked([&](StoreData& d) { chosen = ByService<Info>(d, sel); });
  for (const Info& p : chosen) AddRecord(reply, *PointKind<Info>::kList, &p);
}

void HandleByServiceEx(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  ServiceSelection sel;
  if (!ReadServiceSelection(r, &sel)) return reply.Fail(kStatusBadRequest);
  std::vector<HistoryPointInfoEx> chosen;
  store.Locked([&](StoreData& d) {
    for (const PointInfo& p : ByService<PointInfo>(d, sel)) {
      HistoryPointInfoEx ex{};
      ex.point = p;
      // A point with no entry, or one not marked present, keeps the value-initialised extend.
      auto it = d.config.extend.find(Text(p.name));
      if (it != d.config.extend.end() && it->second.present) ex.extend = it->second.data;
      chosen.push_back(ex);
    }
  });
  for (const HistoryPointInfoEx& ex : chosen) AddRecord(reply, kHistoryPointExForm, &ex);
}

// The points whose names begin with the name asked for.
template <class Info>
void HandleByName(Store& store, const Request& req, Reply& reply) {
  SendSelectedPoints<Info>(
      store, req, reply,
      [](const std::string& name, const std::string& asked) { return StartsWith(name, asked); });
}

// Turns a free handler function into a Handler bound to the store, ignoring the session.
template <void (*F)(Store&, const Request&, Reply&)>
Handler On(Store& store) {
  return [&store](Session&, const Request& req, Reply& reply) { F(store, req, reply); };
}

}  // namespace

void RegisterHistoryPointHandlers(HandlerTable& table, Store& store) {
  table.Register(Cmd::kGetHistoryPoints, On<HandleByService<PointInfo>>(store));
  table.Register(Cmd::kGetHistoryPointsEX, On<HandleByServiceEx>(store));
  table.Register(Cmd::kGetStringHistoryPoints, On<HandleByService<StringPointInfo>>(store));
  table.Register(Cmd::kGetImageHistoryPoints, On<HandleByService<ImagePointInfo>>(store));
  table.Register(Cmd::kGetPointsUnderHistory, On<HandleByName<PointInfo>>(store));
  table.Register(Cmd::kGetPointsUnderStringHistory, On<HandleByName<StringPointInfo>>(store));
  table.Register(Cmd::kGetPointsUnderImageHistory, On<HandleByName<ImagePointInfo>>(store));
}

}  // namespace vorn::dev
