// The process-wide proxy registry: communication key -> shared proxy.
//
// Lookups share the registry lock; adding and disposing hold it exclusive.
// The registry holds one reference to each proxy and every call in flight
// holds another, so a disposed proxy dies when its last call returns.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>

#include "transport/proxy.h"

namespace vorn {

class Registry {
 public:
  static Registry& Instance();

  // Registers a proxy under the smallest free key from 1 and returns the key.
  uint32_t Add(std::shared_ptr<Proxy> proxy);
  // The proxy of a key, or null; the handle keeps it alive for the call.
  std::shared_ptr<Proxy> Find(uint32_t key) const;
  // Stops the proxy (when connected) and removes the key: 0, or -1005.
  int Dispose(uint32_t key);

 private:
  mutable std::shared_mutex mu_;
  std::map<uint32_t, std::shared_ptr<Proxy>> proxies_;  // guarded by mu_
};

}  // namespace vorn
