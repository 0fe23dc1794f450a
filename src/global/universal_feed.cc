#include "global/universal_feed.h"

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VornProxyApi.h"
#include "base/mutex.h"
#include "base/shared_mutex.h"
#include "global/global_connection.h"
#include "global/name_maps.h"
#include "transport/keyed_calls.h"
#include "values/value_writes.h"

namespace vorn::global {
namespace {

struct Feed {
  Mutex mu;  // the feed lock
  // Allocated once per feed (428,000 bytes) and reused for every batch.
  std::unique_ptr<MultiPointValue[]> records{new MultiPointValue[kFeedCapacity]};
  uint32_t count GUARDED_BY(mu) = 0;
  std::string prefix GUARDED_BY(mu);  // empty until a port is connected
};

// Guarded by the connection lock.
struct FeedRegistry {
  std::map<uint32_t, std::shared_ptr<Feed>> feeds;
  uint32_t next_handle = 1;
};

// The registry, for a caller that holds the connection lock (shared to
// read, alone to change it).
FeedRegistry& Registry() REQUIRES_SHARED(ConnectionLock()) {
  static FeedRegistry* registry = new FeedRegistry;
  return *registry;
}

std::shared_ptr<Feed> FindFeed(uint32_t handle) {
  ReaderLock lock(ConnectionLock());
  auto it = Registry().feeds.find(handle);
  return it == Registry().feeds.end() ? nullptr : it->second;
}

// Sends the records held; a failed write is not the feed caller's affair.
void SendHeldLocked(Feed& feed) REQUIRES(feed.mu) {
  Forward(PrimaryKey(), &vorn::SendMultiPoint, feed.records.get(),
          static_cast<uint16_t>(feed.count));
  feed.count = 0;
}

}  // namespace

int MxUniversalInitialize(uint32_t* handle) {
  if (!EnsureGlobalConnection()) return -1;
  auto feed = std::make_shared<Feed>();
  WriterLock lock(ConnectionLock());
  FeedRegistry& registry = Registry();
  const uint32_t h = registry.next_handle++;
  registry.feeds.emplace(h, std::move(feed));
  *handle = h;
  return 0;
}

int MxUniversalDataConnect(uint32_t handle, uint16_t port) {
  std::shared_ptr<Feed> feed = FindFeed(handle);
  if (!feed) return -1;
  std::optional<std::string> prefix = NameMaps::Instance().PortPrefix(port);
  if (!prefix) {
    MxUniversalCloseSocket(handle);
    return kNoPrefix;
  }
  MutexLock lock(feed->mu);
  feed->prefix = std::move(*prefix);
  return 0;
}

void MxUniversalCloseSocket(uint32_t handle) {
  WriterLock lock(ConnectionLock());
  // The last reference, often this one, frees the feed and its records.
  Registry().feeds.erase(handle);
}

int MxAddRec(uint32_t handle, const char* name, uint32_t time, uint16_t status, double value) {
  std::shared_ptr<Feed> feed = FindFeed(handle);
  if (!feed) return -1;
  if (name == nullptr) return VORN_E_INVALID_ARGUMENT;
  MutexLock lock(feed->mu);
  const std::string full = feed->prefix + "_" + name;
  // A cut name would write to another point.
  if (full.size() >= VORN_NAME_SIZE) return VORN_E_INVALID_ARGUMENT;
  if (feed->count == kFeedCapacity) SendHeldLocked(*feed);
  MultiPointValue& rec = feed->records[feed->count];
  std::memset(&rec, 0, sizeof rec);
  std::memcpy(rec.name, full.c_str(), full.size() + 1);
  rec.value.time = time;
  rec.value.value = value;
  rec.value.status = status;
  ++feed->count;
  return 0;
}

int MxFlushUniversalRecord(uint32_t handle) {
  std::shared_ptr<Feed> feed = FindFeed(handle);
  if (!feed) return -1;
  MutexLock lock(feed->mu);
  if (feed->count > 0) SendHeldLocked(*feed);
  return 0;
}

bool ISMxUniversalConnected(uint32_t handle) { return FindFeed(handle) != nullptr; }

}  // namespace vorn::global
