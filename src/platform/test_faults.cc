/*
 * Holds the armed fault counts as atomics: tests set them outright, and the platform layer spends
 * one for each start or map.
 */
#include "platform/test_faults.h"

#include <atomic>

namespace vorn::platform {
namespace {

std::atomic<uint32_t> g_thread_faults{0};
std::atomic<uint32_t> g_page_faults{0};

bool Take(std::atomic<uint32_t>& armed) {
  uint32_t n = armed.load();
  // A failed exchange reloads n, so racing takers retry and never spend past zero.
  while (n > 0) {
    if (armed.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

}  // namespace

void FailNextThreadStarts(uint32_t count) { g_thread_faults = count; }
void FailNextPageMaps(uint32_t count) { g_page_faults = count; }
bool TakeThreadStartFault() { return Take(g_thread_faults); }
bool TakePageMapFault() { return Take(g_page_faults); }

}  // namespace vorn::platform
