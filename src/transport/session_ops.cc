// Login and PerformanceCheck, and the re-login of the reconnect thread.
#include <cstring>

#include "VornProxyApi.h"
#include "transport/proxy.h"

namespace vorn {

int VornProxyApi::Login(const char* user, const char* password) {
  // A cut user name or password would log in as someone else, or fail in a
  // way the caller could not explain.
  if (!FitsField(user, kUserField) || !FitsField(password, kUserField)) {
    return VORN_E_INVALID_ARGUMENT;
  }
  return Transact([&](Exchange& x) {
    user_ = user;
    password_ = password;
    return LoginLocked(x);
  });
}

int VornProxyApi::LoginLocked(Exchange& x) {
  int rc = x.Send(Cmd::kLogin, 1, [&](WireWriter& w) {
    w.Str(user_);
    w.Str(password_);
  });
  return rc != VORN_OK ? rc : x.FinalStatusAnswer();
}

int VornProxyApi::Relogin() {
  return Transact([&](Exchange& x) { return user_.empty() ? VORN_OK : LoginLocked(x); });
}

int VornProxyApi::PerformanceCheck(PerformanceInfo* out, uint16_t capacity, int32_t* count) {
  *count = 0;
  uint32_t delivered = 0;
  int rc = Transact([&](Exchange& x) {
    int sent = x.Send(Cmd::kPerformanceCheck, 1);
    if (sent != VORN_OK) return sent;
    return x.ListAnswer(capacity, &delivered,
                        [&](uint32_t index, WireReader& body) {
                          PerformanceInfo& rec = out[index];
                          std::memset(&rec, 0, sizeof rec);
                          body.StrToField(rec.name, sizeof rec.name);
                          rec.value = body.U32();
                          return body.ok();
                        },
                        {.capacity_status_continues = true});
  });
  *count = static_cast<int32_t>(delivered);
  return rc;
}

}  // namespace vorn
