// vornctl users list, vornctl services list.
#include <CLI/CLI.hpp>
#include <vector>

#include "VornProxyApi.h"
#include "commands.h"
#include "failure.h"

namespace vornctl {
namespace {

// These lists take a 16-bit capacity; a list that does not fit is read again
// with more room, up to the largest capacity there is.
template <class Read>
int32_t ReadGrowing(Read read, int32_t* count) {
  // The capacity runs 256, 1024, 4096, 16384, then 65535 where 65536 is clamped, so there are at
  // most five reads and each capacity fits in uint16_t.
  for (uint32_t capacity = 256;; capacity = std::min<uint32_t>(capacity * 4, 65535)) {
    int32_t rc = read(static_cast<uint16_t>(capacity), count);
    // At 65535 the code is returned as it is, VORN_E_CAPACITY included, for Check to report.
    if (rc != VORN_E_CAPACITY || capacity == 65535) return rc;
  }
}

void Users(const Settings& s) {
  Session session(s);
  std::vector<UserInfo> users;
  std::vector<IdentityInfo> identities;
  int32_t count = 0;
  // The lambda resizes both arrays on every attempt, so each read gets arrays exactly as large as
  // the capacity it is told.
  Check(ReadGrowing(
            [&](uint16_t capacity, int32_t* n) {
              users.assign(capacity, UserInfo{});
              identities.assign(capacity, IdentityInfo{});
              return LoadAllUsers(session.key(), users.data(), identities.data(), capacity, n);
            },
            &count),
        "listing users");
  Output out(s.format, s.times, {"name", "identity", "text1", "text2", "text3"});
  // count comes from the last read, and users[i] pairs with identities[i] of the same index.
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const UserInfo& u = users[i];
    out.Row({Cell::Text(FieldText(u.name, sizeof u.name)),
             Cell::Text(FieldText(identities[i].name, sizeof identities[i].name)),
             Cell::Text(FieldText(u.text1, sizeof u.text1)),
             Cell::Text(FieldText(u.text2, sizeof u.text2)),
             Cell::Text(FieldText(u.text3, sizeof u.text3))});
  }
}

void Services(const Settings& s) {
  Session session(s);
  std::vector<ServiceInfo> services;
  int32_t count = 0;
  Check(ReadGrowing(
            [&](uint16_t capacity, int32_t* n) {
              // The array is resized on each attempt to match the capacity passed to
              // LoadAllServices.
              services.assign(capacity, ServiceInfo{});
              return LoadAllServices(session.key(), services.data(), capacity, n);
            },
            &count),
        "listing services");
  Output out(s.format, s.times, {"name", "description", "short_text", "setting1", "setting2"});
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const ServiceInfo& v = services[i];
    out.Row({Cell::Text(FieldText(v.name, sizeof v.name)),
             Cell::Text(FieldText(v.description, sizeof v.description)),
             Cell::Text(FieldText(v.short_text, sizeof v.short_text)), Cell::Integer(v.setting1),
             Cell::Integer(v.setting2)});
  }
}

}  // namespace

void AddUsers(CLI::App& app, const Settings& settings) {
  CLI::App* users = app.add_subcommand("users", "the server's users");
  // require_subcommand(1) makes a bare "users" a usage error; "list" is its only subcommand.
  users->require_subcommand(1);
  users->add_subcommand("list", "every user with its identity")->callback([&settings] {
    Users(settings);
  });
}

void AddServices(CLI::App& app, const Settings& settings) {
  CLI::App* services = app.add_subcommand("services", "the server's services");
  // As with users, a bare "services" is refused, and "list" is the only subcommand.
  services->require_subcommand(1);
  services->add_subcommand("list", "every service")->callback([&settings] { Services(settings); });
}

}  // namespace vornctl
