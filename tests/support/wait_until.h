// Waiting on a condition with a limit, for tests that watch background work
// (a reconnection, a cache replay). Never a fixed sleep: it returns as soon as
// the condition holds.
#pragma once

#include <chrono>
#include <thread>

namespace vorn::testing {

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vorn::testing
