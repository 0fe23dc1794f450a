// A place for a test to stand between the cache files and the device.
//
// Whether a cache survives a power loss depends on what each flush made
// durable, which no test can see on a real disk without cutting its power.
// A seam set here is handed every flush of a file or of the cache directory
// in place of the flush itself (it does the flush, or models it, and says
// whether it succeeded), and every file created, so that a test can record
// what a disk would hold after a cut at any moment. None is set outside
// tests: the flushes then go to the system directly. Not exported from the
// shared library.
#pragma once

#include <cstdint>

namespace vorn::platform {

class FlushSeam {
 public:
  virtual ~FlushSeam() = default;
  // Flushes the open file (a POSIX descriptor or a Win32 handle); true when
  // its bytes are durable. `flush` is the system's own flush of it.
  virtual bool FlushFile(intptr_t handle, bool (*flush)(intptr_t)) = 0;
  // The same for the directory's entries.
  virtual bool FlushDirectory(intptr_t handle, bool (*flush)(intptr_t)) = 0;
  // A new, empty file was created: nothing of it is durable yet.
  virtual void Created(intptr_t handle) = 0;
};

// Sets the seam (null: none). Set while no cache file is in use.
void SetFlushSeam(FlushSeam* seam);
// The seam set, or null.
FlushSeam* CurrentFlushSeam();

}  // namespace vorn::platform
