// The refresh thread of the point-name table: started by the first point
// registration, it reads every registered short name with one list read per
// cycle (real-time values, or history at the playback time in playback
// mode) and stores the answers in the value cache, then pauses 200 ms. A
// cycle without a global connection only tries to connect; while that keeps
// failing the pause grows (doubling up to 3.2 s) and the failure is printed
// once per outage. A cycle whose read fails on both proxies leaves the cache
// as it was.
//
// The thread runs until the library is unloaded (or the process ends): it
// is then stopped and joined, a cycle in a network call being interrupted,
// and the global proxies are stopped after it, so no thread of the global
// connection ever runs on unloaded code.
#pragma once

namespace vorn::global {

inline constexpr int kRefreshPauseMs = 200;

// Starts the thread unless it runs already or has been stopped.
void StartRefreshThread();

// What unloading runs: stops the refresh thread for good and then the global
// proxies. Returns once the thread has ended.
void StopGlobalActivity();

// One refresh cycle, without the pause. False when it found no global
// connection and could not make one.
bool RefreshCycle();

}  // namespace vorn::global
