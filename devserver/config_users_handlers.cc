// Users, identities and permissions, and the identity of the logged-in user.
#include <set>
#include <string>
#include <vector>

#include "devserver/config_handlers.h"
#include "devserver/config_wire.h"
#include "devserver/status.h"
#include "records/record_forms.h"

namespace vorn::dev {
namespace {

// Either a record made by CreateUser or a login account in d.users alone is enough for the user to
// exist.
bool UserExists(const StoreData& d, const std::string& name) {
  return d.config.users.count(name) != 0 || d.users.count(name) != 0;
}

// A user's identity: its record's, or "Operators" for an account without one.
std::string IdentityOfUser(const StoreData& d, const std::string& name) {
  auto it = d.config.users.find(name);
  return it != d.config.users.end() ? it->second.identity : kDefaultIdentity;
}

// The body holds a user record followed by an identity key and nothing after it. Create passes
// update = false and update passes true; both store the whole record received.
void HandleDefineUser(Store& store, const Request& req, Reply& reply, bool update) {
  WireReader r = req.reader();
  UserRecord rec;
  IdentityInfo identity{};
  if (!ReadRecord(r, kUserForm, &rec.info) || !ReadRecord(r, kIdentityKeyForm, &identity) ||
      !AtEnd(r) || rec.info.name[0] == 0) {
    return reply.Fail(kStatusBadRequest);
  }
  rec.identity = Text(identity.name);
  const std::string name = Text(rec.info.name);
  int16_t status = store.Locked([&](StoreData& d) -> int16_t {
    // Create needs the user to be absent and update needs it present; a mismatch gives
    // kStatusExists or kStatusNotFound. A login account without a record counts as present, so
    // creating one fails, while updating one gives it a record.
    if (UserExists(d, name) != update) return update ? kStatusNotFound : kStatusExists;
    // The identity must already exist; the user is not stored otherwise.
    if (d.config.identities.count(rec.identity) == 0) return kStatusNotFound;
    d.config.users[name] = rec;
    return kStatusOk;
  });
  if (status != kStatusOk) reply.Fail(status);
}

// Removes the user record and the login account.
void HandleDeleteUser(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  UserInfo user{};
  if (!ReadRecord(r, kUserKeyForm, &user) || !AtEnd(r)) return reply.Fail(kStatusBadRequest);
  const std::string name = Text(user.name);
  bool found = store.Locked([&](StoreData& d) {
    if (!UserExists(d, name)) return false;
    // erase on a missing key does nothing, so a user that has only a record or only an account is
    // still removed fully.
    d.config.users.erase(name);
    d.users.erase(name);
    return true;
  });
  if (!found) reply.Fail(kStatusNotFound);
}

void HandleLoadAllUsers(Store& store, const Request& req, Reply& reply) {
  if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
  std::vector<UserRecord> all;
  store.Locked([&](StoreData& d) {
    // The set merges names from both sources, drops duplicates and orders the answer by name.
    std::set<std::string> names;
    for (const auto& [name, rec] : d.config.users) names.insert(name);
    for (const auto& [name, account] : d.users) names.insert(name);
    for (const std::string& name : names) {
      auto it = d.config.users.find(name);
      if (it != d.config.users.end()) {
        all.push_back(it->second);
      } else {
        // An account without a record is listed with only its name set and identity "Operators",
        // matching IdentityOfUser.
        UserRecord rec;
        CopyToField(rec.info.name, sizeof rec.info.name, name);
        rec.identity = kDefaultIdentity;
        all.push_back(rec);
      }
    }
  });
  for (const UserRecord& rec : all) {
    IdentityInfo identity{};
    CopyToField(identity.name, sizeof identity.name, rec.identity);
    // Each entry repeats the create request's layout: the user record, then the identity key.
    reply.AddRecord([&](WireWriter& w) {
      EncodeRecord(kUserForm, &rec.info, w);
      EncodeRecord(kIdentityKeyForm, &identity, w);
    });
  }
}

// Create and update: the identity's name and description, then its
// permission names; every permission must be one of kPermissions.
void HandleDefineIdentity(Store& store, const Request& req, Reply& reply, bool update) {
  // Body layout: the identity record, a u16 count, then that many permission key records, with
  // nothing after.
  WireReader r = req.reader();
  IdentityRecord rec;
  if (!ReadRecord(r, kIdentityForm, &rec.info)) return reply.Fail(kStatusBadRequest);
  const uint16_t n = r.U16();
  bool known = true;
  // A failed read ends the loop through r.ok(), and AtEnd below then refuses the body.
  for (uint16_t i = 0; r.ok() && i < n; ++i) {
    PermissionInfo p{};
    if (!ReadRecord(r, kPermissionKeyForm, &p)) return reply.Fail(kStatusBadRequest);
    const std::string name = Text(p.name);
    // An unknown name does not stop parsing. A malformed body is therefore kStatusBadRequest even
    // when it names an unknown permission, while a well-formed body with one is kStatusNotFound.
    known = known && IsPermission(name);
    bool repeated = false;
    for (const std::string& have : rec.permissions) repeated = repeated || have == name;
    // Repeats are dropped and first-seen order is kept: "WriteValues", "ReadValues", "WriteValues"
    // stores two entries in that order.
    if (!repeated) rec.permissions.push_back(name);
  }
  if (!AtEnd(r) || rec.info.name[0] == 0) return reply.Fail(kStatusBadRequest);
  if (!known) return reply.Fail(kStatusNotFound);
  const std::string name = Text(rec.info.name);
  int16_t status = store.Locked([&](StoreData& d) -> int16_t {
    bool exists = d.config.identities.count(name) != 0;
    if (exists != update) return update ? kStatusNotFound : kStatusExists;
    // On update, the identity's permission list is replaced whole, not merged.
    d.config.identities[name] = rec;
    return kStatusOk;
  });
  if (status != kStatusOk) reply.Fail(status);
}

void HandleDeleteIdentity(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  IdentityInfo identity{};
  if (!ReadRecord(r, kIdentityKeyForm, &identity) || !AtEnd(r)) {
    return reply.Fail(kStatusBadRequest);
  }
  const std::string name = Text(identity.name);
  int16_t status = store.Locked([&](StoreData& d) -> int16_t {
    // An unknown name is checked before the in-use tests. "Operators" is refused even when no user
    // holds it. Accounts without a record hold "Operators" implicitly, so checking only user
    // records suffices.
    if (d.config.identities.count(name) == 0) return kStatusNotFound;
    if (name == kDefaultIdentity) return kStatusInUse;
    for (const auto& [user, rec] : d.config.users) {
      if (rec.identity == name) return kStatusInUse;
    }
    d.config.identities.erase(name);
    return kStatusOk;
  });
  if (status != kStatusOk) reply.Fail(status);
}

void HandleLoadAllIdentity(Store& store, const Request& req, Reply& reply) {
  if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
  std::vector<IdentityInfo> all;
  store.Locked([&](StoreData& d) {
    // Only the name and description go out, in name order; the permission lists are read by
    // HandleLoadIdentityPermission.
    for (const auto& [name, rec] : d.config.identities) all.push_back(rec.info);
  });
  for (const IdentityInfo& i : all) AddRecord(reply, kIdentityForm, &i);
}

// The description comes from kPermissions; a name not in that list keeps an empty description.
PermissionInfo Permission(const std::string& name) {
  PermissionInfo p{};
  CopyToField(p.name, sizeof p.name, name);
  for (const PermissionDef& def : kPermissions) {
    if (name == def.name) CopyToField(p.description, sizeof p.description, def.description);
  }
  return p;
}

void HandleLoadAllPermission(const Request& req, Reply& reply) {
  if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
  // The answer is always the full fixed set, in declared order, independent of the store.
  for (const PermissionDef& def : kPermissions) {
    PermissionInfo p = Permission(def.name);
    AddRecord(reply, kPermissionForm, &p);
  }
}

void HandleLoadIdentityPermission(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  IdentityInfo identity{};
  if (!ReadRecord(r, kIdentityKeyForm, &identity) || !AtEnd(r)) {
    return reply.Fail(kStatusBadRequest);
  }
  std::vector<std::string> permissions;
  bool found = store.Locked([&](StoreData& d) {
    auto it = d.config.identities.find(Text(identity.name));
    if (it == d.config.identities.end()) return false;
    // The names are copied under the lock and encoded after it, in the order the identity was
    // defined with.
    permissions = it->second.permissions;
    return true;
  });
  if (!found) return reply.Fail(kStatusNotFound);
  for (const std::string& name : permissions) {
    PermissionInfo p = Permission(name);
    AddRecord(reply, kPermissionForm, &p);
  }
}

// The identity of the user this connection logged in with.
void HandleCurrentLoginIdentity(Store& store, const Session& session, const Request& req,
                                Reply& reply) {
  if (req.body_size != 0) return reply.Fail(kStatusBadRequest);
  // A non-empty body is refused before the login check, and both come before any store access.
  if (!session.logged_in) return reply.Fail(kStatusNotLoggedIn);
  IdentityInfo identity{};
  bool found = store.Locked([&](StoreData& d) {
    // A user deleted since logging in, or an identity that cannot be found, answers
    // kStatusNotFound.
    if (!UserExists(d, session.user)) return false;
    auto it = d.config.identities.find(IdentityOfUser(d, session.user));
    if (it == d.config.identities.end()) return false;
    identity = it->second.info;
    return true;
  });
  if (!found) return reply.Fail(kStatusNotFound);
  // A single record rather than a list answer.
  WriteRecord(reply, kIdentityForm, &identity);
}

}  // namespace

// The permission list needs no store, so its handler captures nothing.
void RegisterUserHandlers(HandlerTable& table, Store& store) {
  table.Register(Cmd::kCreateUser, [&store](Session&, const Request& req, Reply& reply) {
    HandleDefineUser(store, req, reply, false);
  });
  table.Register(Cmd::kUpdateUser, [&store](Session&, const Request& req, Reply& reply) {
    HandleDefineUser(store, req, reply, true);
  });
  table.Register(Cmd::kDeleteUser, [&store](Session&, const Request& req, Reply& reply) {
    HandleDeleteUser(store, req, reply);
  });
  table.Register(Cmd::kLoadAllUsers, [&store](Session&, const Request& req, Reply& reply) {
    HandleLoadAllUsers(store, req, reply);
  });
  table.Register(Cmd::kCreateIdentity, [&store](Session&, const Request& req, Reply& reply) {
    HandleDefineIdentity(store, req, reply, false);
  });
  table.Register(Cmd::kUpdateIdentity, [&store](Session&, const Request& req, Reply& reply) {
    HandleDefineIdentity(store, req, reply, true);
  });
  table.Register(Cmd::kDeleteIdentity, [&store](Session&, const Request& req, Reply& reply) {
    HandleDeleteIdentity(store, req, reply);
  });
  table.Register(Cmd::kLoadAllIdentity, [&store](Session&, const Request& req, Reply& reply) {
    HandleLoadAllIdentity(store, req, reply);
  });
  table.Register(Cmd::kLoadAllPermission, [](Session&, const Request& req, Reply& reply) {
    HandleLoadAllPermission(req, reply);
  });
  table.Register(Cmd::kLoadIdentityPermission,
                 [&store](Session&, const Request& req, Reply& reply) {
                   HandleLoadIdentityPermission(store, req, reply);
                 });
  table.Register(Cmd::kGetCurrentLoginIdentity,
                 [&store](Session& s, const Request& req, Reply& reply) {
                   HandleCurrentLoginIdentity(store, s, req, reply);
                 });
}

}  // namespace vorn::dev
