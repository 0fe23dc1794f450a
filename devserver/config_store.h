// The configuration objects the devserver keeps: point definitions of the
// three kinds, services, users, identities, permissions, instance
// descriptions and extend data with their backed-up copies. Part of
// StoreData (member `config`); every function here runs with the store
// locked. The records are kept in the library's own record types, decoded
// from requests and encoded into answers by the shared record codec
// (src/config/record_forms.h).
//
// Meanings the devserver gives to fields the protocol leaves to the server:
//   - A point definition's Text1 names the point's service; the history
//     point lists select by it. Name, Text1 and Text2 together are the key
//     of the point delete commands: all three must match.
//   - Every definition gets an identifier from one running number (from 1):
//     GetPointID and the index lists report it.
//   - Instances and types are derived from point names: the instance of a
//     point is its name up to the last '.', the type of an instance its name
//     up to the first '.' ("Plant.Boiler.Temp" is in instance "Plant.Boiler"
//     of type "Plant"). A name without '.' belongs to no instance.
//   - Users are the login accounts (the --users file) and the users created
//     by CreateUser; an account without a user record is listed with empty
//     texts and the identity "Operators".
//   - Permissions are a fixed set (kPermissions). The identity "Operators"
//     holds all of them and cannot be deleted; nor can an identity that a
//     user still has.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "VornProxyApi.h"

namespace vorn::dev {

// One identity entry of a point definition (from the create and update
// requests; the library always sends none).
struct PointIdentityEntry {
  std::string identity;
  uint16_t value = 0;
};

template <class Info>
struct Definition {
  Info info{};  // as received: value, time and status stay zero here
  uint32_t id = 0;
  std::vector<PointIdentityEntry> identities;
};

struct UserRecord {
  UserInfo info{};
  std::string identity;
};

struct IdentityRecord {
  IdentityInfo info{};
  std::vector<std::string> permissions;  // in the order given, no repeats
};

struct InstanceDescRecord {
  InstanceDesc desc{};
  uint32_t id = 0;
};

struct ExtendRecord {
  bool present = false;  // false after a delete: only the backups remain
  PointExtendData data{};
  std::vector<PointExtendBackUpData> backups;  // oldest first
};

enum ServiceKindIndex { kNumericServices = 0, kStringServices = 1, kImageServices = 2 };

inline constexpr const char* kDefaultIdentity = "Operators";

struct PermissionDef {
  const char* name;
  const char* description;
};
inline constexpr PermissionDef kPermissions[] = {
    {"ReadValues", "read current values and history"},
    {"WriteValues", "write values"},
    {"EditPoints", "create, change and delete point definitions"},
    {"EditServices", "create, change and delete services"},
    {"ManageUsers", "create, change and delete users and identities"},
};

struct ConfigData {
  ConfigData();  // seeds the identity "Operators"

  std::map<std::string, Definition<PointInfo>> numeric_points;
  std::map<std::string, Definition<StringPointInfo>> string_points;
  std::map<std::string, Definition<ImagePointInfo>> image_points;
  uint32_t last_point_id = 0;

  std::map<std::string, ServiceInfo> services[3];  // by ServiceKindIndex
  std::map<std::string, UserRecord> users;
  std::map<std::string, IdentityRecord> identities;
  std::map<std::string, InstanceDescRecord> instance_descs;
  uint32_t last_desc_id = 0;
  std::map<std::string, ExtendRecord> extend;  // by point name

  bool IsDefined(const std::string& point) const {
    return numeric_points.count(point) || string_points.count(point) || image_points.count(point);
  }
};

// The instance of a point ("" when its name has no '.') and the type of an
// instance.
std::string_view InstanceOf(std::string_view point);
std::string_view TypeOf(std::string_view instance);

bool IsPermission(std::string_view name);

}  // namespace vorn::dev
