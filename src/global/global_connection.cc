#include "global/global_connection.h"

#include <atomic>
#include <utility>

#include "VornProxyApi.h"
#include "base/log.h"
#include "global/c_text.h"
#include "global/config_file.h"
#include "global/name_maps.h"
#include "transport/keyed_calls.h"

namespace vorn::global {
namespace {

struct State {
  SharedMutex connection_lock;
  std::atomic<uint32_t> primary{kNoKey};
  std::atomic<uint32_t> redundant{kNoKey};
  // The proxy the refresh thread's failed attempts keep for the next one.
  uint32_t standby GUARDED_BY(connection_lock) = kNoKey;
  bool outage_reported GUARDED_BY(connection_lock) = false;
};

State& GlobalState() {
  // Lives for the whole process: the keys are never given back.
  static State* state = new State;
  return *state;
}

// A proxy without the store-and-forward cache: writes of the global
// connection are never spilled to files.
int NewUncachedKey(uint32_t* key) { return NewKey(key, false, "", 0); }

// A configuration value, empty when absent.
void ReadConfigText(const char* key, char (&out)[kConfigValueSize]) {
  out[0] = '\0';
  ReadConfigValue(key, out);
}

uint16_t PortOf(const char* text) { return static_cast<uint16_t>(Atoi(text)); }

// Creates and connects the redundant proxy. The primary stays in use
// whatever happens here.
int ConnectRedundant(State& s) REQUIRES(s.connection_lock) {
  uint32_t key = kNoKey;
  int rc = NewUncachedKey(&key);
  if (rc != VORN_OK) return rc;
  char host[kConfigValueSize];
  char port[kConfigValueSize];
  ReadConfigText("IP2", host);
  ReadConfigText("Port2", port);
  vorn::LogMessage("Connect redundancy %s : %s \n", host, port);
  rc = ConnectKey(key, host, PortOf(port));
  if (rc != VORN_OK) {
    DropKey(key);
    return rc;
  }
  s.redundant = key;
  vorn::LogMessage("Connected successed.%d ", static_cast<int>(key));
  return VORN_OK;
}

// A failed primary connection: a caller's attempt prints every failure and
// gives its proxy back; a retry prints the first failure of an outage only
// and keeps the proxy as the standby for the next retry.
void PrimaryFailed(State& s, Attempt attempt, uint32_t key, const char* host, int32_t port, int rc)
    REQUIRES(s.connection_lock) {
  if (attempt == Attempt::kCaller || !s.outage_reported) {
    vorn::LogMessage("Global ConnectToServer %s - %d ret %d \n", host != nullptr ? host : "",
                     static_cast<int>(port), rc);
  }
  if (attempt == Attempt::kRetry) {
    s.outage_reported = true;
    s.standby = key;
  } else {
    DropKey(key);
  }
}

}  // namespace

int GlobalConnect(const char* host, int32_t port, Attempt attempt) {
  State& s = GlobalState();
  WriterLock lock(s.connection_lock);
  if (s.primary != kNoKey) return VORN_OK;

  uint32_t key = std::exchange(s.standby, kNoKey);
  int rc = key != kNoKey ? VORN_OK : NewUncachedKey(&key);
  if (rc != VORN_OK) return rc;
  rc = ConnectKey(key, host, static_cast<uint16_t>(port));
  if (rc != VORN_OK) {
    PrimaryFailed(s, attempt, key, host, port, rc);
    return rc;
  }
  s.outage_reported = false;
  // The maps are in place before any caller can see the primary key.
  NameMaps::Instance().Load();
  s.primary = key;
  return ConnectRedundant(s);
}

bool EnsureGlobalConnection(Attempt attempt) {
  if (PrimaryKey() != kNoKey) return true;
  char host[kConfigValueSize];
  char port[kConfigValueSize];
  ReadConfigText("IP", host);
  ReadConfigText("Port", port);
  GlobalConnect(host, PortOf(port), attempt);
  // A redundant server that cannot be reached does not fail the caller.
  return PrimaryKey() != kNoKey;
}

uint32_t PrimaryKey() { return GlobalState().primary.load(); }
uint32_t RedundantKey() { return GlobalState().redundant.load(); }
SharedMutex& ConnectionLock() { return GlobalState().connection_lock; }

}  // namespace vorn::global
