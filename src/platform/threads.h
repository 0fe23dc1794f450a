// The library's own threads, and the library's place in its host's process
// while they exist.
//
// A thread of ours runs our code: the library must not be unmapped under
// it, and an unload must not wait for it (Windows runs a DLL's unload under
// the loader lock, which every ending thread needs, and ends all other
// threads before a process-exit detach). So while any thread of ours has
// been started and not yet joined, the library holds a reference to its own
// module: FreeLibrary or dlclose then only drops the host's reference and
// returns at once, and the library stays (with its threads, keys and global
// connection) until the process ends. Once the last such thread is joined
// (which happens in a host's call, DisposeKey, while the host holds its own
// reference) the library's reference goes too, and a host's unload unmaps
// it. Nothing of ours ever waits for a thread at unload or at exit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace vorn::platform {

class Thread {
 public:
  Thread() = default;
  // A thread still running is let go, never waited for or ended: the module
  // reference it holds stays for the rest of the process.
  ~Thread();
  Thread(Thread&& other) noexcept = default;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` (which must not throw) on a new thread. False when the
  // system has no thread to spare, with its reason in *why.
  bool Start(std::function<void()> body, std::string* why);
  bool joinable() const { return thread_.joinable(); }
  // Waits for the thread's end; the module reference may go with it.
  void join();

 private:
  std::thread thread_;
};

// Threads started and not yet joined, process-wide.
size_t LiveThreads();

// The library's reference to its own module: taken for the first live
// thread, given back after the last join. Each system has its own.
void* HoldModule();
void ReleaseModule(void* held);

}  // namespace vorn::platform
