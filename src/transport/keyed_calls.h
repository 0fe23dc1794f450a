// The one entry of every keyed operation, for the exports and for the global
// connection alike: look the key up, keep the proxy alive for the call, run
// one operation, turn escaping exceptions into codes. The library never
// calls its own exports; what an export does, its caller inside does through
// the same entry.
//
// An export is one line:
//   return vorn::Forward(key, &Proxy::Login, user, password);
// Operations are proxy members or free functions taking Proxy& first.
#pragma once

#include <functional>
#include <new>
#include <utility>

#include "VornProxyApi.h"
#include "base/call_note.h"
#include "transport/registry.h"

namespace vorn {

// No exception crosses the library boundary. The call's failure note
// starts empty (VornLastErrorText).
template <class F>
int32_t Guarded(F&& f) noexcept {
  CallScope scope;
  try {
    return f();
  } catch (...) {
    return VORN_E_INTERNAL;
  }
}

template <class Op, class... Args>
int32_t Forward(uint32_t key, Op&& op, Args&&... args) noexcept {
  return Guarded([&]() -> int32_t {
    std::shared_ptr<Proxy> proxy = Registry::Instance().Find(key);
    if (!proxy) return VORN_E_KEY;
    return std::invoke(op, *proxy, std::forward<Args>(args)...);
  });
}

// For exports that take a record by value: the frame itself answers -1001
// for a proxy that is not started, before the operation runs. Those exports
// copy the caller's record first and test the started flag in the frame, so
// for a stopped proxy -1001 wins over anything the operation would find
// wrong with the record (a key text that fills its field, say).
template <class Op, class... Args>
int32_t ForwardStarted(uint32_t key, Op&& op, Args&&... args) noexcept {
  return Guarded([&]() -> int32_t {
    std::shared_ptr<Proxy> proxy = Registry::Instance().Find(key);
    if (!proxy) return VORN_E_KEY;
    if (!proxy->IsStarted()) return VORN_E_NOT_STARTED;
    return std::invoke(op, *proxy, std::forward<Args>(args)...);
  });
}

// The keys' own life, behind InitCommunicationKey, ConnectToServer and
// DisposeKey. A new proxy under the next free key; the cache directory must
// fit its field.
int32_t NewKey(uint32_t* key, bool use_cache, const char* cache_dir,
               uint32_t cache_cap_mib) noexcept;
// Connects the key's proxy (stopping it first if started); the host must
// fit its field.
int32_t ConnectKey(uint32_t key, const char* host, uint16_t port) noexcept;
// Stops the key's proxy and gives the key back: 0, or -1005.
int32_t DropKey(uint32_t key) noexcept;

}  // namespace vorn
