#include "transport/keyed_calls.h"

namespace vorn {

int32_t NewKey(uint32_t* key, bool use_cache, const char* cache_dir,
               uint32_t cache_cap_mib) noexcept {
  return Guarded([&]() -> int32_t {
    // A cut directory would put cache files somewhere the caller never named.
    if (cache_dir != nullptr && !FitsField(cache_dir, kCacheDirField)) {
      return VORN_E_INVALID_ARGUMENT;
    }
    auto proxy = std::make_shared<Proxy>(use_cache, cache_dir, cache_cap_mib);
    *key = Registry::Instance().Add(std::move(proxy));
    return VORN_OK;
  });
}

int32_t ConnectKey(uint32_t key, const char* host, uint16_t port) noexcept {
  return Guarded([&]() -> int32_t {
    // A cut host name would reach another host.
    if (host != nullptr && !FitsField(host, kHostField)) return VORN_E_INVALID_ARGUMENT;
    return Forward(
        key, [&](Proxy& p) { return p.Connect(host, port) ? VORN_OK : VORN_E_NO_CONNECTION; });
  });
}

int32_t DropKey(uint32_t key) noexcept {
  return Guarded([&] { return Registry::Instance().Dispose(key); });
}

}  // namespace vorn
