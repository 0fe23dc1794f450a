// The refresh thread of the point-name table: started by the first point
// registration, it reads every registered short name with one list read per
// cycle (real-time values, or history at the playback time in playback
// mode) and stores the answers in the value cache, then pauses 200 ms. A
// cycle without a global connection only tries to connect; while that keeps
// failing the pause grows (doubling up to 3.2 s) and the failure is printed
// once per outage. A cycle whose read fails on both proxies leaves the cache
// as it was.
//
// The thread runs until the process ends; nothing waits for it then. While
// it runs the library stays loaded (an unload only drops the host's
// reference), so it never runs on unloaded code. Anything a cycle throws is
// logged and the next cycle comes as usual.
#pragma once

namespace vorn::global {

inline constexpr int kRefreshPauseMs = 200;

// Starts the thread unless it runs already. When the system has no thread
// to spare, says so once; the next call tries again.
void StartRefreshThread();

// One refresh cycle, without the pause. False when it found no global
// connection and could not make one.
bool RefreshCycle();

}  // namespace vorn::global
