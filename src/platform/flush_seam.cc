/*
 * Keeps one process-wide flush seam pointer, held atomically; it reads as null until SetFlushSeam
 * stores a seam.
 */
#include "platform/flush_seam.h"

#include <atomic>

namespace vorn::platform {
namespace {

std::atomic<FlushSeam*> g_seam{nullptr};

}  // namespace

void SetFlushSeam(FlushSeam* seam) { g_seam.store(seam); }

FlushSeam* CurrentFlushSeam() { return g_seam.load(std::memory_order_relaxed); }

}  // namespace vorn::platform
