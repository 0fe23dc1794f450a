// The point-name table of the global connection: registered point names,
// their point indexes (from 1, never reused), and the value cache that the
// refresh thread keeps current.
//
//   raw-name map    name as registered      -> index
//   keyed-name map  keyed name (name_forms)  -> index
//   index map       index                    -> short name
//   value cache     short name               -> last numeric value
//
// No insertion replaces an existing key: names sharing a short name share
// the cached record made first. The table lock guards all four maps; it is
// never held while another lock is taken. Registration holds it exclusive
// and looks the name up again under that hold, so two threads registering
// the same new name get the same index. Cached records are written only
// under the exclusive hold, so no reader sees half a record.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "base/shared_mutex.h"

namespace vorn::global {

class PointTable {
 public:
  static PointTable& Instance();

  // FindPointIndex: the index of a name, registering it first when new
  // (which starts the refresh thread once). Always 0.
  int FindIndex(const std::string& name, uint32_t* index);
  // FindPointNameByIndex: copies the short name, with its NUL, into `out`
  // (at least 200 bytes) and returns 0; -1 with `out` untouched when the
  // index is not registered.
  int FindShortName(int32_t index, char* out) const;

  // The cached record of a short name; false when there is none.
  bool CachedValue(const std::string& short_name, NumericValue* out) const;
  // The short names of the value cache, in key order.
  std::vector<std::string> CachedNames() const;
  // Stores records[i] as the cached value of names[i].
  void StoreValues(const std::vector<std::string>& names, const NumericValue* records);

  // Playback controls: plain shared values, read once per refresh cycle.
  void SetPlayback(bool on) { playback_ = on; }
  void SetPlaybackTime(uint32_t time) { playback_time_ = time; }
  bool playback() const { return playback_.load(); }
  uint32_t playback_time() const { return playback_time_.load(); }

 private:
  // Looks the name up in the raw-name map, then the keyed-name map.
  bool LookupLocked(const std::string& name, uint32_t* index) const REQUIRES_SHARED(mu_);
  // Gives a new name the next index (or finds it, when another thread was
  // faster) under the exclusive hold.
  void Register(const std::string& name, uint32_t* index);

  mutable SharedMutex mu_;  // the table lock
  uint32_t next_index_ GUARDED_BY(mu_) = 1;
  std::map<std::string, uint32_t> raw_names_ GUARDED_BY(mu_);
  std::map<std::string, uint32_t> keyed_names_ GUARDED_BY(mu_);
  std::map<int32_t, std::string> short_names_ GUARDED_BY(mu_);
  std::map<std::string, NumericValue> cache_ GUARDED_BY(mu_);

  std::atomic<bool> playback_{false};
  std::atomic<uint32_t> playback_time_{0};
};

}  // namespace vorn::global
