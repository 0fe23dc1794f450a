// Seams for tests: make the system refuse the next thread starts or page
// maps, as a process at its thread limit or out of memory meets them, so the
// library's answer to such failures can be seen without exhausting the
// machine. Nothing in the library arms them.
#pragma once

#include <cstdint>

namespace vorn::platform {

// The next `count` thread starts fail (std::system_error, as the system's
// refusal is reported), and the next `count` page maps return null.
void FailNextThreadStarts(uint32_t count);
void FailNextPageMaps(uint32_t count);

// For the platform layer: true (and one fewer armed) when this start or map
// is to fail.
bool TakeThreadStartFault();
bool TakePageMapFault();

}  // namespace vorn::platform
