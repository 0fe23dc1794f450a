// The library's own threads, and the library's place in its host's process
// while they exist.
//
// A thread of ours runs our code: the library must not be unmapped under
// it, and an unload must not wait for it (Windows runs a DLL's unload under
// the loader lock, which every ending thread needs, and ends all other
// threads before a process-exit detach). So the first thread of ours takes
// a reference to the library's own module, kept until the process ends:
// FreeLibrary or dlclose then only drops the host's reference and returns at
// once, and the library stays (with its threads, keys and global connection)
// for a later load to find as it was. Nothing of ours ever waits for a
// thread at unload or at exit.
//
// The reference is never given back, even once every thread is joined: a
// library unloaded and loaded again would leave behind every process-wide
// object it keeps for threads and host calls during exit (never destroyed,
// so the memory of each round would be lost), and under Wine Winsock's DLL
// could not be loaded again with it.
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
  // Waits for the thread's end.
  void join();

 private:
  std::thread thread_;
};

// Threads started and not yet joined, process-wide.
size_t LiveThreads();

// Takes a reference to the library's own module, for good (null when the
// code is part of a program, which is never unloaded). Each system has its
// own.
void* HoldModule();

}  // namespace vorn::platform
