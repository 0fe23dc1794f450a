#include "global/global_connection.h"

#include <atomic>
#include <mutex>

#include "VornProxyApi.h"
#include "base/log.h"
#include "global/c_text.h"
#include "global/config_file.h"
#include "global/name_maps.h"

namespace vorn::global {
namespace {

struct State {
  std::shared_mutex connection_lock;
  std::atomic<uint32_t> primary{kNoKey};
  std::atomic<uint32_t> redundant{kNoKey};
};

State& GlobalState() {
  // Lives for the whole process: the keys are never given back.
  static State* state = new State;
  return *state;
}

// A proxy without the store-and-forward cache: writes of the global
// connection are never spilled to files.
int NewUncachedKey(uint32_t* key) { return ::InitCommunicationKey(key, 0, "", 0); }

// A configuration value, empty when absent.
void ReadConfigText(const char* key, char (&out)[kConfigValueSize]) {
  out[0] = '\0';
  ReadConfigValue(key, out);
}

uint16_t PortOf(const char* text) { return static_cast<uint16_t>(Atoi(text)); }

// Creates and connects the redundant proxy. The primary stays in use
// whatever happens here.
int ConnectRedundant(State& s) {
  uint32_t key = kNoKey;
  int rc = NewUncachedKey(&key);
  if (rc != VORN_OK) return rc;
  char host[kConfigValueSize];
  char port[kConfigValueSize];
  ReadConfigText("IP2", host);
  ReadConfigText("Port2", port);
  vorn::LogMessage("Connect redundancy %s : %s \n", host, port);
  rc = ::ConnectToServer(key, host, PortOf(port));
  if (rc != VORN_OK) {
    ::DisposeKey(key);
    return rc;
  }
  s.redundant = key;
  vorn::LogMessage("Connected successed.%d ", static_cast<int>(key));
  return VORN_OK;
}

}  // namespace

int GlobalConnect(const char* host, int32_t port) {
  State& s = GlobalState();
  std::unique_lock<std::shared_mutex> lock(s.connection_lock);
  if (s.primary != kNoKey) return VORN_OK;

  uint32_t key = kNoKey;
  int rc = NewUncachedKey(&key);
  if (rc != VORN_OK) return rc;
  rc = ::ConnectToServer(key, host, static_cast<uint16_t>(port));
  if (rc != VORN_OK) {
    vorn::LogMessage("Global ConnectToServer %s - %d ret %d \n", host != nullptr ? host : "",
                     static_cast<int>(port), rc);
    ::DisposeKey(key);
    return rc;
  }
  // The maps are in place before any caller can see the primary key.
  NameMaps::Instance().Load();
  s.primary = key;
  return ConnectRedundant(s);
}

bool EnsureGlobalConnection() {
  if (PrimaryKey() != kNoKey) return true;
  char host[kConfigValueSize];
  char port[kConfigValueSize];
  ReadConfigText("IP", host);
  ReadConfigText("Port", port);
  GlobalConnect(host, PortOf(port));
  // A redundant server that cannot be reached does not fail the caller.
  return PrimaryKey() != kNoKey;
}

uint32_t PrimaryKey() { return GlobalState().primary.load(); }
uint32_t RedundantKey() { return GlobalState().redundant.load(); }
std::shared_mutex& ConnectionLock() { return GlobalState().connection_lock; }

}  // namespace vorn::global
