/*
 * Seeds the default identity, derives instance and type names from dotted point names, and checks
 * names against the fixed permission list.
 */
#include "devserver/config_store.h"

#include <cstring>

#include "base/wire.h"

namespace vorn::dev {

ConfigData::ConfigData() {
  IdentityRecord& ops = identities[kDefaultIdentity];
  CopyToField(ops.info.name, sizeof ops.info.name, kDefaultIdentity);
  CopyToField(ops.info.description, sizeof ops.info.description, "users of the users file");
  // "Operators" starts with every permission, in kPermissions order.
  for (const PermissionDef& p : kPermissions) ops.permissions.emplace_back(p.name);
}

std::string_view InstanceOf(std::string_view point) {
  size_t dot = point.rfind('.');
  // "Plant.Boiler.Temp" gives "Plant.Boiler", and "Temp" gives "".
  return dot == std::string_view::npos ? std::string_view() : point.substr(0, dot);
}

std::string_view TypeOf(std::string_view instance) {
  // Without a '.', find returns npos, so the whole instance is its type.
  return instance.substr(0, instance.find('.'));
}

bool IsPermission(std::string_view name) {
  for (const PermissionDef& p : kPermissions) {
    if (name == p.name) return true;
  }
  return false;
}

}  // namespace vorn::dev
