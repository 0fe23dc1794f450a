// Users, identities and permissions.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

// Sends the user's Name, Text1, Text2, Text3 and the identity's Name (never
// its Description).
int CreateUser(Proxy& proxy, const UserInfo& user, const IdentityInfo& identity);
int UpdateUser(Proxy& proxy, const UserInfo& user, const IdentityInfo& identity);
int DeleteUser(Proxy& proxy, const UserInfo& user);
// Record k fills users[k] and the Name of identities[k]; each slot pair is
// zeroed just before it is filled.
int LoadAllUsers(Proxy& proxy, UserInfo* users, IdentityInfo* identities, uint16_t capacity,
                 int32_t* count);

// Sends Name, Description, the permission count and each permission's Name.
int CreateIdentity(Proxy& proxy, const IdentityInfo& identity, const PermissionInfo* permissions,
                   uint16_t permission_count);
int UpdateIdentity(Proxy& proxy, const IdentityInfo& identity, const PermissionInfo* permissions,
                   uint16_t permission_count);
int DeleteIdentity(Proxy& proxy, const IdentityInfo& identity);
int LoadAllIdentity(Proxy& proxy, IdentityInfo* out, uint16_t capacity, int32_t* count);
int LoadAllPermission(Proxy& proxy, PermissionInfo* out, uint16_t capacity, int32_t* count);
int LoadIdentityPermission(Proxy& proxy, const IdentityInfo& identity, PermissionInfo* out,
                           uint16_t capacity, int32_t* count);
int GetCurrentLoginIdentity(Proxy& proxy, IdentityInfo* out);

}  // namespace vorn
