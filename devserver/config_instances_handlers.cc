// Types and instances (derived from point names), instance descriptions, and
// point extend data with its backed-up copies.
#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "devserver/config_handlers.h"
#include "devserver/config_wire.h"
#include "devserver/point_kinds.h"
#include "devserver/point_selection.h"
#include "devserver/status.h"
#include "records/record_forms.h"

namespace vorn::dev {
namespace {

// Every instance with its numbers: Number1 counts its numeric points, Number2
// its string and image points; Text1 is its type.
std::map<std::string, InstanceInfo> Instances(const ConfigData& c) {
  // The map is keyed by instance name, so instances come out in name order and each further point
  // of an instance only raises its counters.
  std::map<std::string, InstanceInfo> out;
  auto count = [&](const std::string& point, bool numeric) {
    std::string_view instance = InstanceOf(point);
    // Points whose name yields no instance are not counted anywhere.
    if (instance.empty()) return;
    // A new entry starts value-initialized, so both counters begin at zero; the name and type are
    // written again for every point of the instance, with the same text each time.
    InstanceInfo& info = out[std::string(instance)];
    CopyToField(info.name, sizeof info.name, instance);
    CopyToField(info.text1, sizeof info.text1, TypeOf(instance));
    if (numeric) {
      ++info.number1;
    } else {
      ++info.number2;
    }
  };
  // The three kinds are walked in turn, so an instance holding only string or image points still
  // appears, with Number1 at zero.
  for (const auto& [name, def] : c.numeric_points) count(name, true);
  for (const auto& [name, def] : c.string_points) count(name, false);
  for (const auto& [name, def] : c.image_points) count(name, false);
  return out;
}

void SendInstances(Store& store, Reply& reply,
                   const std::function<bool(const InstanceInfo&)>& keep) {
  // The chosen records are copied while the store is locked and only added to the reply after
  // Locked returns.
  std::vector<InstanceInfo> chosen;
  store.Locked([&](StoreData& d) {
    // The instance map is rebuilt from every point definition on each request.
    for (const auto& [name, info] : Instances(d.config)) {
      if (keep(info)) chosen.push_back(info);
    }
  });
  for (const InstanceInfo& i : chosen) AddRecord(reply, kInstanceListForm, &i);
}

void HandleLoadAllTypes(Store& store, const Request& req, Reply& reply) {
  // This command takes no arguments; any body is refused.
  if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
  std::map<std::string, uint32_t> types;  // type -> number of instances
  store.Locked([&](StoreData& d) {
    // Each instance adds one to the count of its type: three instances of one type give that type
    // a Number of 3.
    for (const auto& [name, info] : Instances(d.config)) ++types[std::string(TypeOf(name))];
  });
  for (const auto& [name, instances] : types) {
    TypeInfo t{};
    CopyToField(t.name, sizeof t.name, name);
    t.number = instances;
    AddRecord(reply, kTypeListForm, &t);
  }
}

void HandleInstancesUnderType(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  std::string type;
  // The type must match exactly; an empty type matches only instances whose Text1 is empty.
  if (!ReadName(r, &type) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  SendInstances(store, reply, [&](const InstanceInfo& i) { return Text(i.text1) == type; });
}

// Instances whose name contains the first text (all when it is empty) and
// whose type is the second text (any when it is empty). The third and fourth
// texts are not used.
void HandleSearchInstance(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  // The two declarators are initialized in order, so the first text read is the name part and the
  // second the type.
  std::string part(r.Str()), type(r.Str());
  // These texts are read only so that AtEnd can check that the whole body was consumed.
  r.Str();
  r.Str();
  if (!AtEnd(r)) return reply.Fail(kStatusBadRequest);
  SendInstances(store, reply, [&](const InstanceInfo& i) {
    // Searching for an empty part finds it at position 0, so an empty first text matches every
    // name.
    return Text(i.name).find(part) != std::string::npos && (type.empty() || Text(i.text1) == type);
  });
}

// The definitions of one instance.
template <class Info>
void HandleInstancePoints(Store& store, const Request& req, Reply& reply) {
  // A point belongs to the asked instance when the instance derived from its name equals the asked
  // text.
  SendSelectedPoints<Info>(
      store, req, reply,
      [](const std::string& name, const std::string& asked) { return InstanceOf(name) == asked; });
}

void HandleSetInstanceDesc(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  InstanceDesc desc{};
  // A description whose name is empty is refused.
  if (!ReadRecord(r, kInstanceDescForm, &desc) || !AtEnd(r) || desc.name[0] == 0) {
    return reply.Fail(kStatusBadRequest);
  }
  store.Locked([&](StoreData& d) {
    // Indexing creates the record on first use; an id of 0 marks it as new, so an update keeps its
    // id while a name removed and set again receives a fresh one.
    InstanceDescRecord& rec = d.config.instance_descs[Text(desc.name)];
    if (rec.id == 0) rec.id = ++d.config.last_desc_id;
    rec.desc = desc;
  });
}

// RemoveInstanceDesc (remove true) and GetInstanceDescID.
void HandleInstanceDesc(Store& store, const Request& req, Reply& reply, bool remove) {
  WireReader r = req.reader();
  std::string name;
  if (!ReadName(r, &name) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  // Zero tells the code below that no description was found.
  uint32_t id = store.Locked([&](StoreData& d) -> uint32_t {
    auto it = d.config.instance_descs.find(name);
    if (it == d.config.instance_descs.end()) return 0;
    uint32_t found = it->second.id;
    // The id is read before the erase; a removal answers with an empty body.
    if (remove) d.config.instance_descs.erase(it);
    return found;
  });
  if (id == 0) return reply.Fail(kStatusNotFound);
  if (!remove) reply.body().U32(id);
}

// Replaced and deleted extend data is kept as a backup numbered with the time
// (seconds since 1970) it was replaced. Backups take room in the store's
// bound like values do, or a client could fill memory by updating one point
// over and over: false (nothing kept, nothing to change) when there is no
// room left.
bool BackUp(StoreData& d, ExtendRecord& rec) {
  // With no current data there is nothing to keep, and the change goes ahead.
  if (!rec.present) return true;
  constexpr uint64_t kBytes = sizeof(PointExtendBackUpData);
  // Free room is the bound minus the stored bytes, clamped at zero: with a bound of 1000 and 1200
  // bytes already stored, free room is 0 rather than an unsigned wraparound.
  if (kBytes > d.max_stored_bytes - std::min(d.stored_bytes, d.max_stored_bytes)) {
    ++d.refused_store_full;
    return false;
  }
  // The bytes are counted against the bound here and are not given back anywhere in this file.
  d.stored_bytes += kBytes;
  PointExtendBackUpData b{};
  // The backup number has one-second resolution, so two backups taken in the same second share a
  // number.
  b.back_up_number = static_cast<uint32_t>(std::time(nullptr));
  b.data = rec.data;
  rec.backups.push_back(b);
  return true;
}

void HandleSetExtendData(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  std::string point;
  PointExtendData data{};
  if (!ReadName(r, &point) || !ReadRecord(r, kExtendDataForm, &data) || !AtEnd(r)) {
    return reply.Fail(kStatusBadRequest);
  }
  const int16_t status = store.Locked([&](StoreData& d) {
    // Extend data may be set only for a name that is defined as a point of some kind.
    if (!d.config.IsDefined(point)) return kStatusNotFound;
    // The first set creates an empty record with present false, so BackUp keeps nothing for it.
    ExtendRecord& rec = d.config.extend[point];
    // When there is no room, the old data stays in place and the request fails.
    if (!BackUp(d, rec)) return kStatusStoreFull;
    rec.data = data;
    rec.present = true;
    return int16_t{0};
  });
  if (status != 0) reply.Fail(status);
}

// SearchPointExtendData (remove false) and DeletePointExtendData.
void HandleExtendData(Store& store, const Request& req, Reply& reply, bool remove) {
  WireReader r = req.reader();
  std::string point;
  if (!ReadName(r, &point) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  PointExtendData data{};
  const int16_t status = store.Locked([&](StoreData& d) {
    auto it = d.config.extend.find(point);
    // A deleted record remains in the map with present false, so its backups outlive the deletion.
    if (it == d.config.extend.end() || !it->second.present) return kStatusNotFound;
    data = it->second.data;
    if (remove) {
      // A delete first keeps the current data as a backup; without room, the delete is refused and
      // the data stays.
      if (!BackUp(d, it->second)) return kStatusStoreFull;
      it->second.present = false;
    }
    return int16_t{0};
  });
  if (status != 0) return reply.Fail(status);
  if (!remove) WriteRecord(reply, kExtendDataForm, &data);
}

// The backups numbered start to end, oldest first.
void HandleExtendBackUps(Store& store, const Request& req, Reply& reply) {
  NameAndTwo asked;  // the point, the first and the last backup number
  if (!ReadNameAndTwo(req, &asked)) return reply.Fail(kStatusBadRequest);
  const uint32_t start = asked.first;
  const uint32_t end = asked.second;
  std::vector<PointExtendBackUpData> chosen;
  // An undefined point fails; a defined point that never had extend data gives an empty reply.
  bool defined = store.Locked([&](StoreData& d) {
    if (!d.config.IsDefined(asked.name)) return false;
    auto it = d.config.extend.find(asked.name);
    if (it == d.config.extend.end()) return true;
    for (const PointExtendBackUpData& b : it->second.backups) {
      // Both bounds are inclusive; a start above the end selects nothing.
      if (b.back_up_number >= start && b.back_up_number <= end) chosen.push_back(b);
    }
    return true;
  });
  if (!defined) return reply.Fail(kStatusNotFound);
  for (const PointExtendBackUpData& b : chosen) AddRecord(reply, kExtendBackUpForm, &b);
}

template <class F>
Handler On(Store& store, F f) {
  // The handler holds the store by reference, so the Store must outlive the table that calls it; f
  // is kept by value.
  return [&store, f](Session&, const Request& req, Reply& reply) { f(store, req, reply); };
}

}  // namespace

void RegisterInstanceHandlers(HandlerTable& table, Store& store) {
  table.Register(Cmd::kLoadAllTypes, On(store, HandleLoadAllTypes));
  // Like LoadAllTypes, this command refuses any body and then sends every instance.
  table.Register(Cmd::kGetPointInstances, On(store, [](Store& s, const Request& req, Reply& reply) {
                   if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
                   SendInstances(s, reply, [](const InstanceInfo&) { return true; });
                 }));
  table.Register(Cmd::kGetPointInstancesUnderType, On(store, HandleInstancesUnderType));
  table.Register(Cmd::kSearchInstance, On(store, HandleSearchInstance));
  table.Register(Cmd::kGetInstancePoints, On(store, HandleInstancePoints<PointInfo>));
  table.Register(Cmd::kGetInstanceStringPoints, On(store, HandleInstancePoints<StringPointInfo>));
  table.Register(Cmd::kGetInstanceImagePoints, On(store, HandleInstancePoints<ImagePointInfo>));
  table.Register(Cmd::kCreateOrUpdateInstanceDesc, On(store, HandleSetInstanceDesc));
  table.Register(Cmd::kRemoveInstanceDesc,
                 On(store, [](Store& s, const Request& req, Reply& reply) {
                   HandleInstanceDesc(s, req, reply, true);
                 }));
  table.Register(Cmd::kGetInstanceDescID, On(store, [](Store& s, const Request& req, Reply& reply) {
                   HandleInstanceDesc(s, req, reply, false);
                 }));
  table.Register(Cmd::kCreateOrUpdatePointExtendData, On(store, HandleSetExtendData));
  table.Register(Cmd::kSearchPointExtendData,
                 On(store, [](Store& s, const Request& req, Reply& reply) {
                   HandleExtendData(s, req, reply, false);
                 }));
  table.Register(Cmd::kDeletePointExtendData,
                 On(store, [](Store& s, const Request& req, Reply& reply) {
                   HandleExtendData(s, req, reply, true);
                 }));
  table.Register(Cmd::kSearchPointExtendBackUpData, On(store, HandleExtendBackUps));
}

}  // namespace vorn::dev
