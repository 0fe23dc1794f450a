// The exact request packet of every real-time, configuration and history
// point list export, as a scripted peer receives it: command code, record
// count, reply flag and body byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "records/record_forms.h"
#include "support/guarded_array.h"
#include "support/library_key.h"
#include "support/scripted_peer.h"

namespace vorn::testing {
namespace {

// The records the requests are built from; every field differs, so a field
// sent in the wrong place shows.
struct Records {
  // Every field gets a value no other field uses, so a field sent in the wrong position changes
  // the bytes the peer sees.
  Records() {
    std::strcpy(point.name, "P");
    std::strcpy(point.description, "D");
    point.setting1 = 0x1122;
    point.setting2 = 0x0102030405060708ull;
    point.setting3 = 0xA1A2A3A4;
    point.setting4 = 0x3344;
    std::strcpy(point.unit, "U");
    std::strcpy(point.text1, "T1");
    std::strcpy(point.text2, "T2");
    point.number = 9;
    point.value = 1.5;  // value, time and status are never sent
    point.time = 7;
    point.status = 3;

    std::strcpy(string_point.name, "S");
    std::strcpy(string_point.description, "SD");
    string_point.setting = 0x01020304;
    std::strcpy(string_point.unit, "su");
    std::strcpy(string_point.text1, "a");
    std::strcpy(string_point.text2, "b");
    std::strcpy(string_point.text3, "c");
    std::strcpy(string_point.text4, "d");
    string_point.number = 5;
    // The text value must not appear in the request; StringPointCreateBody ends with the number.
    std::strcpy(string_point.value, "never sent");

    // The image point lives on the heap behind image_point, so its fields are reached through ->.
    std::strcpy(image_point->name, "I");
    std::strcpy(image_point->description, "ID");
    image_point->setting = 0x0A0B0C0D;
    std::strcpy(image_point->text1, "i1");
    std::strcpy(image_point->text2, "i2");
    image_point->number = 6;
    // A set value byte must not leak into the request; ImagePointCreateBody carries no value
    // bytes.
    image_point->value[0] = 0xFF;

    std::strcpy(service.name, "Svc");
    std::strcpy(service.description, "SvcD");
    std::strcpy(service.short_text, "st");
    service.setting1 = 0x0102;
    service.setting2 = 0x03040506;

    std::strcpy(user.name, "U1");
    std::strcpy(user.text1, "x");
    std::strcpy(user.text2, "y");
    std::strcpy(user.text3, "z");
    std::strcpy(identity.name, "Id");
    std::strcpy(identity.description, "IdD");
    std::strcpy(permissions[0].name, "P1");
    // CreateIdentity and UpdateIdentity send only each permission's name, so this description must
    // never reach the wire.
    std::strcpy(permissions[0].description, "never sent");
    std::strcpy(permissions[1].name, "P2");

    // CreatePoint and UpdatePoint receive these arrays, but their expected body ends with an
    // identity count of 0, so neither entry may be sent.
    std::strcpy(identities[0].name, "ignored");
    identity_values[0] = 77;

    std::strcpy(desc.name, "Inst");
    std::strcpy(desc.text1, "d1");
    std::strcpy(desc.text2, "d2");
    std::strcpy(desc.text3, "d3");

    // Only pairs 1 and 6 are set; pairs 2 to 5 stay zero and show up as the four zero pairs in
    // ExtendDataBody.
    extend.pair1 = {1, 0x1111111111111111ull};
    extend.pair6 = {6, 0x6666666666666666ull};
    std::strcpy(extend.text1, "e1");
    std::strcpy(extend.text10, "e10");
    extend.extra1 = 0x21;
    extend.extra2 = 0x22;
    extend.extra3 = 0x23;
  }

  PointInfo point{};
  StringPointInfo string_point{};
  // make_unique value-initializes, so every field not set above is zero.
  std::unique_ptr<ImagePointInfo> image_point = std::make_unique<ImagePointInfo>();
  ServiceInfo service{};
  UserInfo user{};
  IdentityInfo identity{};
  PermissionInfo permissions[2]{};
  IdentityInfo identities[2]{};
  uint16_t identity_values[2]{};
  InstanceDesc desc{};
  PointExtendData extend{};
};

// Room for whatever a call may fill; the default answer (one empty packet)
// fills nothing.
struct Outputs {
  // Eight exceeds every capacity the cases pass (5 and 7), so no call can write past these arrays.
  static constexpr uint32_t kCapacity = 8;
  NumericValue numeric[kCapacity];
  StringValue strings[kCapacity];
  // The image, image point and EX history arrays are held on the heap; the test keeps the whole
  // Outputs there as well.
  std::unique_ptr<ImageValue[]> images = std::make_unique<ImageValue[]>(kCapacity);
  PointInfo points[kCapacity];
  StringPointInfo string_points[kCapacity];
  std::unique_ptr<ImagePointInfo[]> image_points = std::make_unique<ImagePointInfo[]>(kCapacity);
  std::unique_ptr<HistoryPointInfoEx[]> ex_points =
      std::make_unique<HistoryPointInfoEx[]>(kCapacity);
  PointIndexEntry indexes[kCapacity];
  IdentityInfo identities[kCapacity];
  uint16_t values[kCapacity];
  ServiceInfo services[kCapacity];
  TypeInfo types[kCapacity];
  UserInfo users[kCapacity];
  PermissionInfo permissions[kCapacity];
  InstanceInfo instances[kCapacity];
  PointExtendData extend;
  PointExtendBackUpData backups[kCapacity];
  // Scalar outputs for the single-value exports; ucount is the uint32_t count used by the index
  // lists.
  uint32_t u32 = 0;
  uint64_t u64a = 0, u64b = 0;
  uint32_t ucount = 0;
  int32_t count = 0;
};

// Turns a writer lambda into the body bytes a case expects.
std::vector<uint8_t> Body(const std::function<void(WireWriter&)>& write) {
  return BuildBody(write);
}
// Writes each text in order with WireWriter::Str, so the order of the list is the order on the
// wire.
void Strs(WireWriter& w, std::initializer_list<const char*> texts) {
  for (const char* t : texts) w.Str(t);
}

// One export call paired with the packet it must send: command code, header count and exact body
// bytes.
struct RequestCase {
  const char* label;
  std::function<int32_t(uint32_t key, Records&, Outputs&)> call;
  Cmd cmd;
  uint16_t count;
  std::vector<uint8_t> body;
};

// Fields in wire order: name and description, settings as u16, u64, u32, u16, then unit, text1 and
// text2, two more texts that Records leaves empty, and the number. value, time and status never
// appear.
std::vector<uint8_t> PointCreateBody() {
  return Body([](WireWriter& w) {
    Strs(w, {"P", "D"});
    w.U16(0x1122);
    w.U64(0x0102030405060708ull);
    w.U32(0xA1A2A3A4);
    w.U16(0x3344);
    Strs(w, {"U", "T1", "T2", "", ""});
    w.U32(9);
    w.U16(0);  // identity count 0, whatever the identity arrays hold
  });
}

// Name, description, u32 setting, five texts, then the number; the string value is not part of the
// request.
std::vector<uint8_t> StringPointCreateBody() {
  return Body([](WireWriter& w) {
    Strs(w, {"S", "SD"});
    w.U32(0x01020304);
    Strs(w, {"su", "a", "b", "c", "d"});
    w.U32(5);
  });
}

// The empty strings stand for the image point's text fields that Records leaves zeroed. Their
// positions, one before "i1" and two after "i2", fix where each text goes.
std::vector<uint8_t> ImagePointCreateBody() {
  return Body([](WireWriter& w) {
    Strs(w, {"I", "ID"});
    w.U32(0x0A0B0C0D);
    Strs(w, {"", "i1", "i2", "", ""});
    w.U32(6);
  });
}

// One body serves create and update for numeric, string and image services alike.
std::vector<uint8_t> ServiceCreateBody() {
  return Body([](WireWriter& w) {
    Strs(w, {"Svc", "SvcD", "st"});
    w.U16(0x0102);  // the u16 before the u32
    w.U32(0x03040506);
  });
}

// Point name, six (u32, u64) pairs, ten texts and three u32 extras. Worked through Records: pair 1
// is {1, 0x1111111111111111}, four zero pairs follow, then {6, 0x6666666666666666}.
std::vector<uint8_t> ExtendDataBody() {
  return Body([](WireWriter& w) {
    w.Str("P");
    w.U32(1);
    w.U64(0x1111111111111111ull);
    // Pairs 2 to 5 were left zeroed in Records and are still sent, as zeros.
    for (int i = 0; i < 4; ++i) {
      w.U32(0);
      w.U64(0);
    }
    w.U32(6);
    w.U64(0x6666666666666666ull);
    Strs(w, {"e1", "", "", "", "", "", "", "", "", "e10"});
    w.U32(0x21);
    w.U32(0x22);
    w.U32(0x23);
  });
}

// Only the service's name, then the six filters. The description, short text and both settings
// that the service create body carries are absent here.
std::vector<uint8_t> HistoryServiceBody() {
  return Body([](WireWriter& w) { Strs(w, {"Svc", "f1", "f2", "f3", "f4", "f5", "f6"}); });
}

// A name followed by the two u32 selectors; 0x11 and 0x22 match what the instance and
// history-under cases pass.
std::vector<uint8_t> NameAndSelectors(const char* name) {
  return Body([&](WireWriter& w) {
    w.Str(name);
    w.U32(0x11);
    w.U32(0x22);
  });
}

// A body holding a single string.
std::vector<uint8_t> Name(const char* name) {
  return Body([&](WireWriter& w) { w.Str(name); });
}

// Three names, though GetImageRTValueList is asked for only two, so its body and header count stop
// at n2.
const char* const kNames[] = {"n1", "n2", "n3"};
// Shared empty body for requests that carry no arguments.
const std::vector<uint8_t> kNoBody;
constexpr uint32_t kCap = 7;  // list capacity; the history and instance point lists send it

std::vector<RequestCase> Cases() {
  using R = Records;
  using O = Outputs;
  // Order matters: the test matches the i-th packet the peer receives with the i-th case, so every
  // call must send exactly one packet.
  return {
      // Real-time reads: the header counts the names.
      {"GetRTValue", [](uint32_t k, R&, O& o) { return GetRTValue(k, "A", o.numeric); },
       Cmd::kGetRTValue, 1, Name("A")},
      {"GetRTValueList",
       [](uint32_t k, R&, O& o) { return GetRTValueList(k, kNames, o.numeric, 3); },
       Cmd::kGetRTValueList, 3, Body([](WireWriter& w) {
         Strs(w, {"n1", "n2", "n3"});
       })},
      {"GetStringRTValue", [](uint32_t k, R&, O& o) { return GetStringRTValue(k, "A", o.strings); },
       Cmd::kGetStringRTValue, 1, Name("A")},
      {"GetStringRTValueList",
       [](uint32_t k, R&, O& o) { return GetStringRTValueList(k, kNames, o.strings, 3); },
       Cmd::kGetStringRTValueList, 3, Body([](WireWriter& w) {
         Strs(w, {"n1", "n2", "n3"});
       })},
      {"GetImageRTValue",
       [](uint32_t k, R&, O& o) { return GetImageRTValue(k, "A", o.images.get()); },
       Cmd::kGetImageRTValue, 1, Name("A")},
      {"GetImageRTValueList",
       [](uint32_t k, R&, O& o) { return GetImageRTValueList(k, kNames, o.images.get(), 2); },
       Cmd::kGetImageRTValueList, 2, Body([](WireWriter& w) {
         Strs(w, {"n1", "n2"});
       })},

      // Numeric points.
      {"CreatePoint",
       [](uint32_t k, R& r, O&) {
         // Non-empty identity arrays are passed, yet the expected body sends an identity count of
         // 0.
         return CreatePoint(k, r.point, r.identities, r.identity_values);
       },
       Cmd::kCreatePoint, 1, PointCreateBody()},
      {"UpdatePoint",
       [](uint32_t k, R& r, O&) {
         return UpdatePoint(k, r.point, r.identities, r.identity_values);
       },
       Cmd::kUpdatePoint, 1, PointCreateBody()},
      {"DeletePoint", [](uint32_t k, R& r, O&) { return DeletePoint(k, r.point); },
       Cmd::kDeletePoint, 1, Body([](WireWriter& w) {
         // A delete sends only the name, text1 and text2, nothing else from the record.
         Strs(w, {"P", "T1", "T2"});
       })},
      {"GetPointInfo", [](uint32_t k, R&, O& o) { return GetPointInfo(k, "P", o.points); },
       Cmd::kGetPointInfo, 1, Name("P")},
      {"GetPointID", [](uint32_t k, R&, O& o) { return GetPointID(k, "P", &o.u32); },
       Cmd::kGetPointID, 1, Name("P")},
      {"GetPointIndexes",
       [](uint32_t k, R&, O& o) { return GetPointIndexes(k, "sel", o.indexes, 5, &o.ucount); },
       Cmd::kGetPointIndexes, 1, Name("sel")},
      {"GetPointStat", [](uint32_t k, R&, O& o) { return GetPointStat(k, "P", o.numeric); },
       Cmd::kGetPointStat, 1, Name("P")},
      {"TracePoint", [](uint32_t k, R&, O&) { return TracePoint(k, "P"); }, Cmd::kTracePoint, 1,
       Name("P")},
      {"GetPointIdentities",
       [](uint32_t k, R&, O& o) {
         // Lists outside the history and instance point groups send a header count of 1, whatever
         // capacity they are given (5 here).
         return GetPointIdentities(k, "P", o.identities, o.values, 5, &o.count);
       },
       Cmd::kGetPointIdentities, 1, Name("P")},

      // String and image points.
      {"CreateStringPoint",
       [](uint32_t k, R& r, O&) { return CreateStringPoint(k, r.string_point); },
       Cmd::kCreateStringPoint, 1, StringPointCreateBody()},
      {"UpdateStringPoint",
       [](uint32_t k, R& r, O&) { return UpdateStringPoint(k, r.string_point); },
       Cmd::kUpdateStringPoint, 1, StringPointCreateBody()},
      {"DeleteStringPoint",
       [](uint32_t k, R& r, O&) { return DeleteStringPoint(k, r.string_point); },
       Cmd::kDeleteStringPoint, 1, Body([](WireWriter& w) {
         Strs(w, {"S", "a", "b"});
       })},
      {"GetStringPointInfo",
       [](uint32_t k, R&, O& o) { return GetStringPointInfo(k, "S", o.string_points); },
       Cmd::kGetStringPointInfo, 1, Name("S")},
      {"GetStringPointIndexes",
       [](uint32_t k, R&, O& o) {
         return GetStringPointIndexes(k, "sel", o.indexes, 5, &o.ucount);
       },
       Cmd::kGetStringPointIndexes, 1, Name("sel")},
      {"CreateImagePoint", [](uint32_t k, R& r, O&) { return CreateImagePoint(k, *r.image_point); },
       Cmd::kCreateImagePoint, 1, ImagePointCreateBody()},
      {"UpdateImagePoint", [](uint32_t k, R& r, O&) { return UpdateImagePoint(k, *r.image_point); },
       Cmd::kUpdateImagePoint, 1, ImagePointCreateBody()},
      {"DeleteImagePoint", [](uint32_t k, R& r, O&) { return DeleteImagePoint(k, *r.image_point); },
       Cmd::kDeleteImagePoint, 1, Body([](WireWriter& w) {
         Strs(w, {"I", "i1", "i2"});
       })},
      {"GetImagePointInfo",
       [](uint32_t k, R&, O& o) { return GetImagePointInfo(k, "I", o.image_points.get()); },
       Cmd::kGetImagePointInfo, 1, Name("I")},
      {"GetImagePointIndexes",
       [](uint32_t k, R&, O& o) { return GetImagePointIndexes(k, "sel", o.indexes, 5, &o.ucount); },
       Cmd::kGetImagePointIndexes, 1, Name("sel")},

      // Services (three kinds, one body), types, history information.
      {"CreateServ", [](uint32_t k, R& r, O&) { return CreateServ(k, r.service); },
       Cmd::kCreateServ, 1, ServiceCreateBody()},
      {"UpdateServ", [](uint32_t k, R& r, O&) { return UpdateServ(k, r.service); },
       Cmd::kUpdateServ, 1, ServiceCreateBody()},
      {"DeleteServ", [](uint32_t k, R& r, O&) { return DeleteServ(k, r.service); },
       Cmd::kDeleteServ, 1, Name("Svc")},
      {"CreateStringService",
       [](uint32_t k, R& r, O&) { return CreateStringService(k, r.service); },
       Cmd::kCreateStringService, 1, ServiceCreateBody()},
      {"UpdateStringService",
       [](uint32_t k, R& r, O&) { return UpdateStringService(k, r.service); },
       Cmd::kUpdateStringService, 1, ServiceCreateBody()},
      {"DeleteStringService",
       [](uint32_t k, R& r, O&) { return DeleteStringService(k, r.service); },
       Cmd::kDeleteStringService, 1, Name("Svc")},
      {"CreateImageService", [](uint32_t k, R& r, O&) { return CreateImageService(k, r.service); },
       Cmd::kCreateImageService, 1, ServiceCreateBody()},
      {"UpdateImageService", [](uint32_t k, R& r, O&) { return UpdateImageService(k, r.service); },
       Cmd::kUpdateImageService, 1, ServiceCreateBody()},
      {"DeleteImageService", [](uint32_t k, R& r, O&) { return DeleteImageService(k, r.service); },
       Cmd::kDeleteImageService, 1, Name("Svc")},
      {"LoadAllServices",
       [](uint32_t k, R&, O& o) { return LoadAllServices(k, o.services, 5, &o.count); },
       Cmd::kLoadAllServices, 1, kNoBody},
      {"LoadAllTypes", [](uint32_t k, R&, O& o) { return LoadAllTypes(k, o.types, 5, &o.count); },
       Cmd::kLoadAllTypes, 1, kNoBody},
      {"LoadHistoryInfo",
       [](uint32_t k, R& r, O& o) { return LoadHistoryInfo(k, r.service, &o.u64a, &o.u64b); },
       Cmd::kLoadHistoryInfo, 1, Name("Svc")},

      // Users, identities, permissions.
      {"CreateUser", [](uint32_t k, R& r, O&) { return CreateUser(k, r.user, r.identity); },
       Cmd::kCreateUser, 1, Body([](WireWriter& w) {
         Strs(w, {"U1", "x", "y", "z", "Id"});
       })},
      {"UpdateUser", [](uint32_t k, R& r, O&) { return UpdateUser(k, r.user, r.identity); },
       Cmd::kUpdateUser, 1, Body([](WireWriter& w) {
         Strs(w, {"U1", "x", "y", "z", "Id"});
       })},
      {"DeleteUser", [](uint32_t k, R& r, O&) { return DeleteUser(k, r.user); }, Cmd::kDeleteUser,
       1, Name("U1")},
      {"LoadAllUsers",
       [](uint32_t k, R&, O& o) { return LoadAllUsers(k, o.users, o.identities, 5, &o.count); },
       Cmd::kLoadAllUsers, 1, kNoBody},
      {"CreateIdentity",
       [](uint32_t k, R& r, O&) { return CreateIdentity(k, r.identity, r.permissions, 2); },
       Cmd::kCreateIdentity, 1, Body([](WireWriter& w) {
         Strs(w, {"Id", "IdD"});
         // A u16 permission count, then the name of each permission.
         w.U16(2);
         Strs(w, {"P1", "P2"});
       })},
      {"CreateIdentity without permissions",
       [](uint32_t k, R& r, O&) { return CreateIdentity(k, r.identity, nullptr, 0); },
       Cmd::kCreateIdentity, 1, Body([](WireWriter& w) {
         Strs(w, {"Id", "IdD"});
         w.U16(0);
       })},
      {"UpdateIdentity",
       [](uint32_t k, R& r, O&) { return UpdateIdentity(k, r.identity, r.permissions, 1); },
       Cmd::kUpdateIdentity, 1, Body([](WireWriter& w) {
         Strs(w, {"Id", "IdD"});
         w.U16(1);
         w.Str("P1");
       })},
      {"DeleteIdentity", [](uint32_t k, R& r, O&) { return DeleteIdentity(k, r.identity); },
       Cmd::kDeleteIdentity, 1, Name("Id")},
      {"LoadAllIdentity",
       [](uint32_t k, R&, O& o) { return LoadAllIdentity(k, o.identities, 5, &o.count); },
       Cmd::kLoadAllIdentity, 1, kNoBody},
      {"LoadAllPermission",
       [](uint32_t k, R&, O& o) { return LoadAllPermission(k, o.permissions, 5, &o.count); },
       Cmd::kLoadAllPermission, 1, kNoBody},
      {"LoadIdentityPermission",
       [](uint32_t k, R& r, O& o) {
         return LoadIdentityPermission(k, r.identity, o.permissions, 5, &o.count);
       },
       Cmd::kLoadIdentityPermission, 1, Name("Id")},
      {"GetCurrentLoginIdentity",
       [](uint32_t k, R&, O& o) { return GetCurrentLoginIdentity(k, o.identities); },
       Cmd::kGetCurrentLoginIdentity, 1, kNoBody},

      // Instances and extend data.
      {"GetPointInstances",
       [](uint32_t k, R&, O& o) { return GetPointInstances(k, o.instances, 5, &o.count); },
       Cmd::kGetPointInstances, 1, kNoBody},
      {"GetPointInstancesUnderType",
       [](uint32_t k, R&, O& o) {
         return GetPointInstancesUnderType(k, "Type", o.instances, 5, &o.count);
       },
       Cmd::kGetPointInstancesUnderType, 1, Name("Type")},
      {"SearchInstance",
       [](uint32_t k, R&, O& o) {
         // The empty third filter is still written as an empty string, keeping the fourth filter
         // in its place.
         return SearchInstance(k, "s1", "s2", "", "s4", o.instances, 5, &o.count);
       },
       Cmd::kSearchInstance, 1, Body([](WireWriter& w) {
         Strs(w, {"s1", "s2", "", "s4"});
       })},
      {"GetInstancePoints",
       [](uint32_t k, R&, O& o) {
         // The instance point lists put the capacity kCap (7) in the header count.
         return GetInstancePoints(k, "Inst", 0x11, 0x22, o.points, kCap, &o.count);
       },
       Cmd::kGetInstancePoints, kCap, NameAndSelectors("Inst")},
      {"GetInstanceStringPoints",
       [](uint32_t k, R&, O& o) {
         return GetInstanceStringPoints(k, "Inst", 0x11, 0x22, o.string_points, kCap, &o.count);
       },
       Cmd::kGetInstanceStringPoints, kCap, NameAndSelectors("Inst")},
      {"GetInstanceImagePoints",
       [](uint32_t k, R&, O& o) {
         return GetInstanceImagePoints(k, "Inst", 0x11, 0x22, o.image_points.get(), kCap, &o.count);
       },
       Cmd::kGetInstanceImagePoints, kCap, NameAndSelectors("Inst")},
      {"CreateOrUpdateInstanceDesc",
       [](uint32_t k, R& r, O&) { return CreateOrUpdateInstanceDesc(k, r.desc); },
       Cmd::kCreateOrUpdateInstanceDesc, 1, Body([](WireWriter& w) {
         Strs(w, {"Inst", "d1", "d2", "d3"});
       })},
      {"RemoveInstanceDesc", [](uint32_t k, R&, O&) { return RemoveInstanceDesc(k, "Inst"); },
       Cmd::kRemoveInstanceDesc, 1, Name("Inst")},
      {"GetInstanceDescID",
       [](uint32_t k, R&, O& o) { return GetInstanceDescID(k, "Inst", &o.u32); },
       Cmd::kGetInstanceDescID, 1, Name("Inst")},
      {"CreateOrUpdatePointExtendData",
       [](uint32_t k, R& r, O&) { return CreateOrUpdatePointExtendData(k, "P", r.extend); },
       Cmd::kCreateOrUpdatePointExtendData, 1, ExtendDataBody()},
      {"SearchPointExtendData",
       [](uint32_t k, R&, O& o) { return SearchPointExtendData(k, "P", &o.extend); },
       Cmd::kSearchPointExtendData, 1, Name("P")},
      {"DeletePointExtendData", [](uint32_t k, R&, O&) { return DeletePointExtendData(k, "P"); },
       Cmd::kDeletePointExtendData, 1, Name("P")},
      {"SearchPointExtendBackUpData",
       [](uint32_t k, R&, O& o) {
         // The two u32 arguments follow the name in order, and the header count stays 1 although
         // the capacity is 5.
         return SearchPointExtendBackUpData(k, "P", 100, 200, o.backups, 5, &o.count);
       },
       Cmd::kSearchPointExtendBackUpData, 1, Body([](WireWriter& w) {
         w.Str("P");
         w.U32(100);
         w.U32(200);
       })},

      // History point lists: only the service's name, then the six filters;
      // the header carries the capacity.
      {"GetHistoryPoints",
       [](uint32_t k, R& r, O& o) {
         // Only the service's name goes out of r.service, followed by "f1" to "f6" in argument
         // order.
         return GetHistoryPoints(k, r.service, "f1", "f2", "f3", "f4", "f5", "f6", o.points, kCap,
                                 &o.count);
       },
       Cmd::kGetHistoryPoints, kCap, HistoryServiceBody()},
      {"GetHistoryPointsEX",
       [](uint32_t k, R& r, O& o) {
         return GetHistoryPointsEX(k, r.service, "f1", "f2", "f3", "f4", "f5", "f6",
                                   o.ex_points.get(), kCap, &o.count);
       },
       Cmd::kGetHistoryPointsEX, kCap, HistoryServiceBody()},
      {"GetStringHistoryPoints",
       [](uint32_t k, R& r, O& o) {
         return GetStringHistoryPoints(k, r.service, "f1", "f2", "f3", "f4", "f5", "f6",
                                       o.string_points, kCap, &o.count);
       },
       Cmd::kGetStringHistoryPoints, kCap, HistoryServiceBody()},
      {"GetImageHistoryPoints",
       [](uint32_t k, R& r, O& o) {
         return GetImageHistoryPoints(k, r.service, "f1", "f2", "f3", "f4", "f5", "f6",
                                      o.image_points.get(), kCap, &o.count);
       },
       Cmd::kGetImageHistoryPoints, kCap, HistoryServiceBody()},
      {"GetPointsUnderHistory",
       [](uint32_t k, R&, O& o) {
         return GetPointsUnderHistory(k, "H", 0x11, 0x22, o.points, kCap, &o.count);
       },
       Cmd::kGetPointsUnderHistory, kCap, NameAndSelectors("H")},
      {"GetPointsUnderStringHistory",
       [](uint32_t k, R&, O& o) {
         return GetPointsUnderStringHistory(k, "H", 0x11, 0x22, o.string_points, kCap, &o.count);
       },
       Cmd::kGetPointsUnderStringHistory, kCap, NameAndSelectors("H")},
      {"GetPointsUnderImageHistory",
       [](uint32_t k, R&, O& o) {
         return GetPointsUnderImageHistory(k, "H", 0x11, 0x22, o.image_points.get(), kCap,
                                           &o.count);
       },
       Cmd::kGetPointsUnderImageHistory, kCap, NameAndSelectors("H")},
  };
}

// Return values are ignored: only the requests matter, and the peer's default answer fills
// nothing.
TEST(RequestForms, EveryExportSendsItsExactPacket) {
  ScriptedPeer peer;
  LibraryKey key(peer.port());
  Records records;
  auto out = std::make_unique<Outputs>();
  const std::vector<RequestCase> cases = Cases();
  for (const RequestCase& c : cases) c.call(key, records, *out);
  // Waiting for all packets before reading them keeps a late request from being missed.
  ASSERT_TRUE(peer.WaitForPackets(cases.size()));
  std::vector<Packet> packets = peer.Packets();
  ASSERT_EQ(packets.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const RequestCase& c = cases[i];
    // The expected packet is built from the case's command, header count and body, with the
    // remaining header arguments fixed as shown, and compared byte for byte.
    EXPECT_EQ(packets[i].bytes, MakePacket(static_cast<uint8_t>(c.cmd), c.count, 0, 0, c.body, 1))
        << c.label;
  }
}

// LoadAllServices sends no body, so its whole request is just the header.
TEST(RequestForms, EmptyBodiesAreTwelveBytePackets) {
  ScriptedPeer peer;
  LibraryKey key(peer.port());
  ServiceInfo services[2];
  // Starts at -1 so the check below shows the count was set from the empty answer.
  int32_t count = -1;
  EXPECT_EQ(LoadAllServices(key, services, 2, &count), VORN_OK);
  ASSERT_TRUE(peer.WaitForPackets(1));
  EXPECT_EQ(peer.Packets()[0].bytes.size(), 12u);
  EXPECT_EQ(count, 0);
}

// A capacity above 65535 travels as its low 16 bits, and the answer is still
// measured against the whole capacity: 5100 records fit 70000.
TEST(RequestForms, HeaderCarriesTheCapacitysLowBitsButTheWholeCapacityCounts) {
  // 70000 does not fit a u16: its low 16 bits are 70000 - 65536 = 4464. The answer holds 3 * 1700
  // = 5100 records, more than 4464 but fewer than 70000, so the call succeeds only if it is
  // measured against the whole capacity.
  constexpr uint32_t kCapacity = 70000;
  constexpr uint16_t kPerPacket = 1700;
  StringPointInfo record{};
  std::strcpy(record.name, "p");
  // Each packet carries 1700 copies of one encoded record; more marks whether another packet
  // follows.
  auto packet = [&](bool more) {
    return ReplyPacket(Cmd::kGetInstanceStringPoints, 0, kPerPacket, BuildBody([&](WireWriter& w) {
                         for (int i = 0; i < kPerPacket; ++i)
                           EncodeRecord(kStringPointInfoForm, &record, w);
                       }),
                       more);
  };
  ScriptedPeer peer;
  // All three packets go out as one answer to the single request.
  peer.AddAnswer(Concat({packet(true), packet(true), packet(false)}));
  LibraryKey key(peer.port());
  // The array holds exactly the 5100 records sent although the call claims 70000, so an intact
  // guard shows nothing was written past the received records.
  GuardedArray<StringPointInfo> out(3 * kPerPacket);
  int32_t count = 0;
  EXPECT_EQ(GetInstanceStringPoints(key, "Inst", 0, 0, out.data(), kCapacity, &count), VORN_OK);
  EXPECT_EQ(count, 3 * kPerPacket);
  EXPECT_TRUE(out.GuardIntact());
  ASSERT_TRUE(peer.WaitForPackets(1));
  // The header must carry 70000 & 0xFFFF = 4464.
  EXPECT_EQ(peer.Packets()[0].header.count, static_cast<uint16_t>(kCapacity & 0xFFFF));
}

}  // namespace
}  // namespace vorn::testing
