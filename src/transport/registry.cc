#include "transport/registry.h"

#include <mutex>

#include "VornProxyApi.h"

namespace vorn {

Registry& Registry::Instance() {
  // Never destroyed: proxies still registered when the process exits must not
  // be torn down by static destructors while host threads may still call in.
  static Registry* registry = new Registry;
  return *registry;
}

uint32_t Registry::Add(std::shared_ptr<Proxy> proxy) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  uint32_t key = 1;
  // The map is ordered: walk it while the keys are consecutive from 1.
  for (const auto& entry : proxies_) {
    if (entry.first != key) break;
    ++key;
  }
  proxies_.emplace(key, std::move(proxy));
  return key;
}

std::shared_ptr<Proxy> Registry::Find(uint32_t key) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  auto it = proxies_.find(key);
  return it == proxies_.end() ? nullptr : it->second;
}

int Registry::Dispose(uint32_t key) {
  std::shared_ptr<Proxy> proxy;
  {
    std::unique_lock<std::shared_mutex> lock(mu_);
    auto it = proxies_.find(key);
    if (it == proxies_.end()) return VORN_E_KEY;
    proxy = it->second;
    proxies_.erase(it);
  }
  // The stop waits for the proxy mutex, which a call on this key may hold
  // for a whole answer: it runs outside the registry lock, so calls on every
  // other key go on meanwhile. A proxy that is reconnecting is not stopped
  // here; its destruction stops it.
  if (proxy->IsConnected()) proxy->Stop();
  // Dropping the last handle destroys the proxy, unless a call in flight
  // still holds it.
  proxy.reset();
  return VORN_OK;
}

}  // namespace vorn
