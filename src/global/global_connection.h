// The process-wide global connection: one primary proxy and, optionally, one
// redundant proxy, opened from VORNConfig.cfg (keys IP, Port, IP2, Port2)
// and then kept for the life of the process. Everything here works through
// the ordinary exports of the keyed interface; nothing speaks to the network
// itself.
//
// Locks (outermost first): connection lock, registry lock, proxy mutex. The
// connection lock is held exclusive by GlobalConnect for its whole run and
// also guards the universal-feed registry. The cursor lock is taken with no
// other lock held and holds none of these (a cursor's own lock only).
//
// The primary key is published only once its proxy is connected, so no
// other thread (the refresh thread included) ever uses a primary proxy that
// has not started; once published it never changes.
#pragma once

#include <cstdint>

#include "base/shared_mutex.h"

namespace vorn::global {

inline constexpr uint32_t kNoKey = 0xFFFFFFFF;

// Who asks for the primary connection. A caller's attempt (an export) prints
// every failure and disposes of its new proxy. The refresh thread's retries,
// which go on for as long as the server is away, print the first failure of
// an outage only and keep their proxy as a standby for the next retry, so an
// outage costs neither a printed pair of lines nor a new key per retry.
enum class Attempt { kCaller, kRetry };

// GlobalConnect: opens the primary proxy (and tries the redundant one) unless
// the primary exists. 0 on success or when the primary existed already; the
// primary's failure code (nothing is kept but a retry's standby proxy); or
// the redundant failure code, reported once, while the primary stays
// connected and in use.
int GlobalConnect(const char* host, int32_t port, Attempt attempt = Attempt::kCaller);

// True when the primary key is set on return, connecting first (from the
// configuration file) when it is not.
bool EnsureGlobalConnection(Attempt attempt = Attempt::kCaller);

uint32_t PrimaryKey();
uint32_t RedundantKey();

// The connection lock (see above).
SharedMutex& ConnectionLock();

// Runs read(key) on the primary key and, when that fails and a redundant
// key is set, once more on the redundant key; the last result is returned.
// Only the readers of current values fall back; writes and history never do.
template <class Read>
int ReadWithFallback(Read&& read) {
  int rc = read(PrimaryKey());
  const uint32_t redundant = RedundantKey();
  if (rc != 0 && redundant != kNoKey) rc = read(redundant);
  return rc;
}

}  // namespace vorn::global
