// Point definitions of the three kinds: create, update, delete, info, index
// lists; for numeric points also ID, statistics, trace and identities.
#include <string>
#include <vector>

#include "devserver/config_handlers.h"
#include "devserver/config_wire.h"
#include "devserver/point_kinds.h"
#include "devserver/status.h"

namespace vorn::dev {
namespace {

// The identity list that follows a numeric definition in its create and
// update requests: u16 count, then name and u16 value per entry.
bool ReadIdentityEntries(WireReader& r, std::vector<PointIdentityEntry>* out) {
  // The count comes first; the loop also stops as soon as the reader fails, so a count larger than
  // the entries present makes the read fail.
  uint16_t n = r.U16();
  for (uint16_t i = 0; r.ok() && i < n; ++i) {
    PointIdentityEntry e;
    if (!ReadName(r, &e.identity)) return false;
    // This value is not checked here; the r.ok() check after the loop catches a short read.
    e.value = r.U16();
    out->push_back(std::move(e));
  }
  return r.ok();
}

template <class Info>
bool ReadDefinition(WireReader& r, Definition<Info>* def) {
  // Only numeric points carry an identity list after the record; for string and image points, the
  // record must end the body.
  if (!ReadRecord(r, *PointKind<Info>::kCreate, &def->info)) return false;
  if constexpr (std::is_same_v<Info, PointInfo>) {
    if (!ReadIdentityEntries(r, &def->identities)) return false;
  }
  // The body must be fully consumed and the name must be non-empty.
  return AtEnd(r) && def->info.name[0] != 0;
}

// Create (update false) or update (update true) a definition.
template <class Info>
void HandleDefine(Store& store, const Request& req, Reply& reply, bool update) {
  WireReader r = req.reader();
  auto def = std::make_unique<Definition<Info>>();
  if (!ReadDefinition(r, def.get())) return reply.Fail(kStatusBadRequest);
  const std::string name = Text(def->info.name);
  int16_t status = store.Locked([&](StoreData& d) -> int16_t {
    auto& defs = PointKind<Info>::Map(d.config);
    auto it = defs.find(name);
    if (!update) {
      // Creating a name that already exists fails; one id counter serves all three kinds, so ids
      // given here differ across kinds.
      if (it != defs.end()) return kStatusExists;
      def->id = ++d.config.last_point_id;
      defs.emplace(name, std::move(*def));
      return kStatusOk;
    }
    if (it == defs.end()) return kStatusNotFound;
    // An update keeps the stored id but replaces everything else, including a numeric point's
    // identity list.
    def->id = it->second.id;
    it->second = std::move(*def);
    return kStatusOk;
  });
  if (status != kStatusOk) reply.Fail(status);
}

// The delete key is Name, Text1 and Text2: all three must match.
template <class Info>
void HandleDelete(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  auto key = std::make_unique<Info>();
  if (!ReadRecord(r, *PointKind<Info>::kDeleteKey, key.get()) || !AtEnd(r)) {
    return reply.Fail(kStatusBadRequest);
  }
  int16_t status = store.Locked([&](StoreData& d) -> int16_t {
    auto& defs = PointKind<Info>::Map(d.config);
    auto it = defs.find(Text(key->name));
    // The name locates the definition; Text1 and Text2 must also equal the stored ones, or the
    // point counts as not found.
    if (it == defs.end() || Text(it->second.info.text1) != Text(key->text1) ||
        Text(it->second.info.text2) != Text(key->text2)) {
      return kStatusNotFound;
    }
    defs.erase(it);
    // Extend data is keyed by name alone, so it is dropped only when no definition of another kind
    // still uses the name.
    if (!d.config.IsDefined(Text(key->name))) d.config.extend.erase(Text(key->name));
    return kStatusOk;
  });
  if (status != kStatusOk) reply.Fail(status);
}

template <class Info>
void HandleInfo(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  std::string name;
  if (!ReadName(r, &name) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  auto info = std::make_unique<Info>();
  bool found = store.Locked([&](StoreData& d) {
    auto& defs = PointKind<Info>::Map(d.config);
    auto it = defs.find(name);
    if (it == defs.end()) return false;
    *info = WithValue(d, it->second);
    return true;
  });
  if (!found) return reply.Fail(kStatusNotFound);
  WriteRecord(reply, *PointKind<Info>::kInfo, info.get());
}

// Index entries of the definitions whose name starts with the selection, in
// name order: the name (cut to 63 bytes) and the identifier.
template <class Info>
void HandleIndexes(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  // An empty selection matches every definition.
  std::string selection(r.Str());
  if (!AtEnd(r)) return reply.Fail(kStatusBadRequest);
  std::vector<PointIndexEntry> entries;
  store.Locked([&](StoreData& d) {
    for (const auto& [name, def] : PointKind<Info>::Map(d.config)) {
      // This is a prefix test: the first selection.size() bytes of the name must equal the
      // selection, so a name shorter than the selection never matches.
      if (name.compare(0, selection.size(), selection) != 0) continue;
      PointIndexEntry e{};
      CopyToField(e.data, sizeof e.data, name);
      e.index = def.id;
      entries.push_back(e);
    }
  });
  for (const PointIndexEntry& e : entries) AddRecord(reply, kPointIndexEntryForm, &e);
}

// A numeric point is known when it has a definition or values.
bool NumericKnown(const StoreData& d, const std::string& name, NumericValue* current) {
  // CurrentNumeric is always called, so current is filled even for a point that is defined but
  // known only by its definition.
  bool has_values = CurrentNumeric(d, name, current);
  return has_values || d.config.numeric_points.count(name) != 0;
}

void HandlePointId(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  std::string name;
  if (!ReadName(r, &name) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  uint32_t id = store.Locked([&](StoreData& d) -> uint32_t {
    auto it = d.config.numeric_points.find(name);
    // Zero tells the caller that the point has no numeric definition; a point that has values but
    // no definition also gets 0.
    return it == d.config.numeric_points.end() ? 0 : it->second.id;
  });
  if (id == 0) return reply.Fail(kStatusNotFound);
  reply.body().U32(id);
}

// GetPointStat answers the point's current value; TracePoint only whether the
// point is known.
void HandlePointStat(Store& store, const Request& req, Reply& reply, bool with_value) {
  WireReader r = req.reader();
  std::string name;
  if (!ReadName(r, &name) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  NumericValue v;
  bool known = store.Locked([&](StoreData& d) { return NumericKnown(d, name, &v); });
  // This command answers kStatusNoSuchPoint rather than the kStatusNotFound used by the other
  // point commands.
  if (!known) return reply.Fail(kStatusNoSuchPoint);
  if (with_value) WriteRecord(reply, kNumericValueForm, &v);
}

void HandlePointIdentities(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  std::string name;
  if (!ReadName(r, &name) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  std::vector<PointIdentityEntry> entries;
  bool found = store.Locked([&](StoreData& d) {
    auto it = d.config.numeric_points.find(name);
    if (it == d.config.numeric_points.end()) return false;
    // The list is copied under the lock so the records can be written after it is released.
    entries = it->second.identities;
    return true;
  });
  if (!found) return reply.Fail(kStatusNotFound);
  for (const PointIdentityEntry& e : entries) {
    IdentityInfo id{};
    CopyToField(id.name, sizeof id.name, e.identity);
    // Each record is the identity key followed by its value, written back to back.
    reply.AddRecord([&](WireWriter& w) {
      EncodeRecord(kIdentityKeyForm, &id, w);
      EncodeRecord(kIdentityValueForm, &e.value, w);
    });
  }
}

template <class Info>
void RegisterKind(HandlerTable& table, Store& store, Cmd create, Cmd update, Cmd remove, Cmd info,
                  Cmd indexes) {
  // Each handler captures the store by reference, so the Store must outlive the table.
  table.Register(create, [&store](Session&, const Request& req, Reply& reply) {
    HandleDefine<Info>(store, req, reply, false);
  });
  table.Register(update, [&store](Session&, const Request& req, Reply& reply) {
    HandleDefine<Info>(store, req, reply, true);
  });
  table.Register(remove, [&store](Session&, const Request& req, Reply& reply) {
    HandleDelete<Info>(store, req, reply);
  });
  table.Register(info, [&store](Session&, const Request& req, Reply& reply) {
    HandleInfo<Info>(store, req, reply);
  });
  table.Register(indexes, [&store](Session&, const Request& req, Reply& reply) {
    HandleIndexes<Info>(store, req, reply);
  });
}

}  // namespace

void RegisterPointDefinitionHandlers(HandlerTable& table, Store& store) {
  // Each kind registers five commands that share one template body, chosen by Info.
  RegisterKind<PointInfo>(table, store, Cmd::kCreatePoint, Cmd::kUpdatePoint, Cmd::kDeletePoint,
                          Cmd::kGetPointInfo, Cmd::kGetPointIndexes);
  RegisterKind<StringPointInfo>(table, store, Cmd::kCreateStringPoint, Cmd::kUpdateStringPoint,
                                Cmd::kDeleteStringPoint, Cmd::kGetStringPointInfo,
                                Cmd::kGetStringPointIndexes);
  RegisterKind<ImagePointInfo>(table, store, Cmd::kCreateImagePoint, Cmd::kUpdateImagePoint,
                               Cmd::kDeleteImagePoint, Cmd::kGetImagePointInfo,
                               Cmd::kGetImagePointIndexes);
  table.Register(Cmd::kGetPointID, [&store](Session&, const Request& req, Reply& reply) {
    HandlePointId(store, req, reply);
  });
  table.Register(Cmd::kGetPointStat, [&store](Session&, const Request& req, Reply& reply) {
    HandlePointStat(store, req, reply, true);
  });
  table.Register(Cmd::kTracePoint, [&store](Session&, const Request& req, Reply& reply) {
    HandlePointStat(store, req, reply, false);
  });
  table.Register(Cmd::kGetPointIdentities, [&store](Session&, const Request& req, Reply& reply) {
    HandlePointIdentities(store, req, reply);
  });
}

}  // namespace vorn::dev
