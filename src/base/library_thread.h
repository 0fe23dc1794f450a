// What every thread the library starts does with failures: nothing thrown
// ends the thread or reaches the host, and a thread that cannot be started
// leaves its work waiting, with one message that says why.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "base/log.h"
#include "platform/threads.h"

namespace vorn {

// Runs `work`; anything it throws is caught and logged with `what` (the
// work that failed). False when something was thrown.
template <class F>
bool RunCaught(const char* what, F&& work) noexcept {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    LogDetail("VornProxyApi: %s failed: %s\n", what, e.what());
  } catch (...) {
    LogDetail("VornProxyApi: %s failed\n", what);
  }
  return false;
}

// Starts `body` on `thread` (not joinable), caught as above. When the system
// has no thread to spare, says so once (*reported remembers it until a start
// succeeds again) and returns false: the caller tries again later.
inline bool StartLibraryThread(platform::Thread& thread, const char* what,
                               std::function<void()> body, bool* reported) noexcept {
  std::string why;
  const bool started =
      RunCaught(
          what,
          [&] { thread.Start([what, body = std::move(body)] { RunCaught(what, body); }, &why); }) &&
      thread.joinable();
  if (started) {
    *reported = false;
  } else if (!*reported) {
    *reported = true;
    LogDetail("VornProxyApi: no thread for the %s (%s); it is tried again later\n", what,
              why.empty() ? "no memory" : why.c_str());
  }
  return started;
}

}  // namespace vorn
