// The refresh thread of the point-name table: started by the first point
// registration, it reads every registered short name with one list read per
// cycle (real-time values, or history at the playback time in playback
// mode) and stores the answers in the value cache, then pauses 200 ms. A
// cycle without a global connection only tries to connect; a cycle whose
// read fails on both proxies leaves the cache as it was.
//
// The thread runs until the library is unloaded (or the process ends): it
// is then asked to end, and waited for, so it never runs on unloaded code.
#pragma once

namespace vorn::global {

inline constexpr int kRefreshPauseMs = 200;

// Starts the thread unless it runs already.
void StartRefreshThread();

// One refresh cycle, without the pause.
void RefreshCycle();

}  // namespace vorn::global
