// The universal record feed: numeric values collected one record per call
// and sent to the primary server in batches of up to 2000 with one
// SendMultiPoint. A feed is bound to a port whose prefix (from the
// port-prefix map) is put before every point name: "prefix_name".
//
// The feed registry (handle -> feed, handles from 1, never reused) is
// guarded by the connection lock: shared for lookups, exclusive for making
// and closing feeds. Each feed's records are guarded by its own lock, which
// is held while SendMultiPoint takes the registry lock and a proxy mutex.
// A lookup hands out a shared reference, so a feed closed by one thread
// stays alive until the calls other threads are making on it have ended;
// the records it held are discarded, never sent.
#pragma once

#include <cstdint>

namespace vorn::global {

inline constexpr uint32_t kFeedCapacity = 2000;
// MxUniversalDataConnect for a port without a prefix.
inline constexpr int kNoPrefix = -2;

int MxUniversalInitialize(uint32_t* handle);
int MxUniversalDataConnect(uint32_t handle, uint16_t port);
void MxUniversalCloseSocket(uint32_t handle);
int MxAddRec(uint32_t handle, const char* name, uint32_t time, uint16_t status, double value);
int MxFlushUniversalRecord(uint32_t handle);
bool ISMxUniversalConnected(uint32_t handle);

}  // namespace vorn::global
