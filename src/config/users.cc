/*
 * Manages users, identities and permissions. Writes put several records into one body: a user with
 * its identity key, or an identity followed by a counted list of permission keys. In both cases
 * args_ok is false when any key field does not fit. Reads are argument-free lists built by
 * EmptyList, a permission list keyed by an identity, and the identity of the current login.
 */
#include "config/users.h"

#include "records/record_forms.h"
#include "transport/requests.h"

namespace vorn {
namespace {

int SendUser(Proxy& proxy, Cmd cmd, const UserInfo& user, const IdentityInfo& identity) {
  // Both the user's keys and the identity's key must fit. The body then holds the user form
  // followed by the identity key form, in that order.
  bool keys_fit = KeysFit(kUserForm, &user) && KeysFit(kIdentityKeyForm, &identity);
  return StatusRequest(proxy, cmd, keys_fit, [&](WireWriter& w) {
    EncodeRecord(kUserForm, &user, w);
    EncodeRecord(kIdentityKeyForm, &identity, w);
  });
}

// Permission names select permissions: each must fit its field. A list long
// enough to pass 65535 bytes is refused by the packet limit.
int SendIdentity(Proxy& proxy, Cmd cmd, const IdentityInfo& identity,
                 const PermissionInfo* permissions, uint16_t permission_count) {
  bool keys_fit = KeysFit(kIdentityForm, &identity);
  // The loop stops at the first permission whose key does not fit, leaving keys_fit false. With
  // permission_count 0, only the identity is checked.
  for (uint16_t i = 0; keys_fit && i < permission_count; ++i) {
    keys_fit = KeysFit(kPermissionKeyForm, &permissions[i]);
  }
  return StatusRequest(proxy, cmd, keys_fit, [&](WireWriter& w) {
    EncodeRecord(kIdentityForm, &identity, w);
    // The count is written before the keys and always equals the number of entries encoded after
    // it, since the loop encodes every permission.
    w.U16(permission_count);
    for (uint16_t i = 0; i < permission_count; ++i) {
      EncodeRecord(kPermissionKeyForm, &permissions[i], w);
    }
  });
}

// Shared by the argument-free lists: the shape carries everything, and the body writer writes
// nothing.
int EmptyList(Proxy& proxy, const ListShape& shape, int32_t* count) {
  return ListRequest(
      proxy, shape, [](WireWriter&) {}, count);
}

}  // namespace

int CreateUser(Proxy& proxy, const UserInfo& user, const IdentityInfo& identity) {
  return SendUser(proxy, Cmd::kCreateUser, user, identity);
}

int UpdateUser(Proxy& proxy, const UserInfo& user, const IdentityInfo& identity) {
  return SendUser(proxy, Cmd::kUpdateUser, user, identity);
}

int DeleteUser(Proxy& proxy, const UserInfo& user) {
  return RecordStatusRequest(proxy, Cmd::kDeleteUser, kUserKeyForm, &user);
}

int LoadAllUsers(Proxy& proxy, UserInfo* users, IdentityInfo* identities, uint16_t capacity,
                 int32_t* count) {
  // users[i] and identities[i] are filled from the same record, so both arrays need capacity
  // entries.
  return EmptyList(proxy,
                   {.cmd = Cmd::kLoadAllUsers,
                    .capacity = capacity,
                    .target = {&kUserForm, users},
                    .second_target = {&kIdentityKeyForm, identities}},
                   count);
}

int CreateIdentity(Proxy& proxy, const IdentityInfo& identity, const PermissionInfo* permissions,
                   uint16_t permission_count) {
  return SendIdentity(proxy, Cmd::kCreateIdentity, identity, permissions, permission_count);
}

int UpdateIdentity(Proxy& proxy, const IdentityInfo& identity, const PermissionInfo* permissions,
                   uint16_t permission_count) {
  return SendIdentity(proxy, Cmd::kUpdateIdentity, identity, permissions, permission_count);
}

int DeleteIdentity(Proxy& proxy, const IdentityInfo& identity) {
  return RecordStatusRequest(proxy, Cmd::kDeleteIdentity, kIdentityKeyForm, &identity);
}

int LoadAllIdentity(Proxy& proxy, IdentityInfo* out, uint16_t capacity, int32_t* count) {
  return EmptyList(
      proxy, {.cmd = Cmd::kLoadAllIdentity, .capacity = capacity, .target = {&kIdentityForm, out}},
      count);
}

int LoadAllPermission(Proxy& proxy, PermissionInfo* out, uint16_t capacity, int32_t* count) {
  return EmptyList(
      proxy,
      {.cmd = Cmd::kLoadAllPermission, .capacity = capacity, .target = {&kPermissionForm, out}},
      count);
}

int LoadIdentityPermission(Proxy& proxy, const IdentityInfo& identity, PermissionInfo* out,
                           uint16_t capacity, int32_t* count) {
  // The identity key is both checked by KeysFit and encoded as the whole body.
  ListShape shape{.cmd = Cmd::kLoadIdentityPermission,
                  .capacity = capacity,
                  .target = {&kPermissionForm, out},
                  .args_ok = KeysFit(kIdentityKeyForm, &identity)};
  return ListRequest(
      proxy, shape, [&](WireWriter& w) { EncodeRecord(kIdentityKeyForm, &identity, w); }, count);
}

int GetCurrentLoginIdentity(Proxy& proxy, IdentityInfo* out) {
  // args_ok is true and the body is empty. The reply is decoded with the full identity form into
  // out.
  return FormRequest(
      proxy, Cmd::kGetCurrentLoginIdentity, true, [](WireWriter&) {}, kIdentityForm, out);
}

}  // namespace vorn
