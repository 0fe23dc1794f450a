// Services of three kinds, the list of all services, and a service's history
// information.
#include <string>
#include <vector>

#include "devserver/config_handlers.h"
#include "devserver/config_wire.h"
#include "devserver/status.h"
#include "records/record_forms.h"

namespace vorn::dev {
namespace {

// The three changes a service command can make; RegisterKind pairs each with its own command code
// for every service kind.
enum class ServiceOp { kCreate, kUpdate, kDelete };

// A delete request carries only the service key and a create or update request carries the full
// service record. Any bytes left over, or an empty name, are refused before the store is touched.
// On success the reply body stays empty, so a failure status is the only answer a client can get.
void HandleService(Store& store, ServiceKindIndex kind, ServiceOp op, const Request& req,
                   Reply& reply) {
  WireReader r = req.reader();
  ServiceInfo s{};
  const WireForm& form = op == ServiceOp::kDelete ? kServiceKeyForm : kServiceCreateForm;
  if (!ReadRecord(r, form, &s) || !AtEnd(r) || s.name[0] == 0) {
    return reply.Fail(kStatusBadRequest);
  }
  // The lookup and the change run under one lock, so two creates of the same name cannot both
  // insert: the second one sees kStatusExists.
  int16_t status = store.Locked([&](StoreData& d) -> int16_t {
    auto& services = d.config.services[kind];
    auto it = services.find(Text(s.name));
    switch (op) {
      case ServiceOp::kCreate:
        if (it != services.end()) return kStatusExists;
        services.emplace(Text(s.name), s);
        return kStatusOk;
      case ServiceOp::kUpdate:
        if (it == services.end()) return kStatusNotFound;
        // Update replaces the whole stored record with the one received, so fields the client left
        // zero become zero.
        it->second = s;
        return kStatusOk;
      case ServiceOp::kDelete:
        if (it == services.end()) return kStatusNotFound;
        services.erase(it);
        return kStatusOk;
    }
    // Not reached for the three enumerators; it keeps a return on every path out of the switch.
    return kStatusBadRequest;
  });
  if (status != kStatusOk) reply.Fail(status);
}

// Numeric services first, then string, then image services, each by name.
void HandleLoadAllServices(Store& store, const Request& req, Reply& reply) {
  // The command takes no body, so any bytes are a bad request.
  if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
  std::vector<ServiceInfo> all;
  // Records are copied out under the lock and encoded after it is released. The outer loop follows
  // services[] by ServiceKindIndex, and each map yields its services in name order.
  store.Locked([&](StoreData& d) {
    for (const auto& kind : d.config.services) {
      for (const auto& [name, s] : kind) all.push_back(s);
    }
  });
  for (const ServiceInfo& s : all) AddRecord(reply, kServiceListForm, &s);
}

// The two numbers: how many numeric point definitions name the service in
// their Text1, and how many string and image definitions do.
void HandleLoadHistoryInfo(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  ServiceInfo s{};
  if (!ReadRecord(r, kServiceKeyForm, &s) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  const std::string name = Text(s.name);
  uint64_t numeric = 0, others = 0;
  bool found = store.Locked([&](StoreData& d) {
    bool exists = false;
    // The name may belong to any of the three kinds. An unknown name answers kStatusNotFound
    // rather than two zeros.
    for (const auto& kind : d.config.services) exists = exists || kind.count(name) != 0;
    if (!exists) return false;
    // Each comparison adds 1 or 0 and is an exact byte match. For example, two numeric definitions
    // and one image definition naming "S" give numeric = 2 and others = 1.
    for (const auto& [n, def] : d.config.numeric_points) numeric += Text(def.info.text1) == name;
    for (const auto& [n, def] : d.config.string_points) others += Text(def.info.text1) == name;
    for (const auto& [n, def] : d.config.image_points) others += Text(def.info.text1) == name;
    return true;
  });
  if (!found) return reply.Fail(kStatusNotFound);
  // Both counts are written straight into the body as u64 values, numeric first.
  reply.body().U64(numeric);
  reply.body().U64(others);
}

void RegisterKind(HandlerTable& table, Store& store, ServiceKindIndex kind, Cmd create, Cmd update,
                  Cmd remove) {
  const std::pair<Cmd, ServiceOp> ops[] = {
      {create, ServiceOp::kCreate}, {update, ServiceOp::kUpdate}, {remove, ServiceOp::kDelete}};
  for (const auto& entry : ops) {
    // Not a structured binding: clang 14 (the fuzz build) cannot capture one.
    const ServiceOp op = entry.second;
    // kind and op are captured by value because `entry` refers into the local array `ops`, which
    // is gone once RegisterKind returns. The store is captured by reference, so it must outlive
    // the table's handlers.
    table.Register(entry.first, [&store, kind, op](Session&, const Request& req, Reply& reply) {
      HandleService(store, kind, op, req, reply);
    });
  }
}

}  // namespace

// The three service kinds share HandleService and differ only in the kind index and their three
// command codes.
void RegisterServiceHandlers(HandlerTable& table, Store& store) {
  RegisterKind(table, store, kNumericServices, Cmd::kCreateServ, Cmd::kUpdateServ,
               Cmd::kDeleteServ);
  RegisterKind(table, store, kStringServices, Cmd::kCreateStringService, Cmd::kUpdateStringService,
               Cmd::kDeleteStringService);
  RegisterKind(table, store, kImageServices, Cmd::kCreateImageService, Cmd::kUpdateImageService,
               Cmd::kDeleteImageService);
  table.Register(Cmd::kLoadAllServices, [&store](Session&, const Request& req, Reply& reply) {
    HandleLoadAllServices(store, req, reply);
  });
  table.Register(Cmd::kLoadHistoryInfo, [&store](Session&, const Request& req, Reply& reply) {
    HandleLoadHistoryInfo(store, req, reply);
  });
}

}  // namespace vorn::dev
