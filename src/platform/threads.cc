/*
 * Wraps std::thread with a process-wide count of threads that were started and not yet joined,
 * kept under one mutex in a state object that is never freed. Start counts the thread before
 * creating it, and uncounts it when creation throws or a fault is armed. join uncounts after the
 * wait. A thread that the destructor or a move assignment lets go stays counted.
 */
#include "platform/threads.h"

#include <mutex>
#include <system_error>

#include "platform/test_faults.h"

namespace vorn::platform {
namespace {

struct Live {
  std::mutex mu;
  size_t threads = 0;  // guarded by mu
  bool held = false;   // guarded by mu
};

Live& LiveState() {
  // Never destroyed: threads may still end while the process exits.
  static Live* live = new Live;
  return *live;
}

void Added() {
  Live& l = LiveState();
  std::lock_guard<std::mutex> lock(l.mu);
  ++l.threads;
  // held never goes back to false, so HoldModule runs on the first Start only, even when that
  // Start then fails.
  if (!l.held) {
    HoldModule();
    l.held = true;
  }
}

void Removed() {
  Live& l = LiveState();
  std::lock_guard<std::mutex> lock(l.mu);
  --l.threads;
}

}  // namespace

Thread::~Thread() {
  if (thread_.joinable()) thread_.detach();
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (thread_.joinable()) thread_.detach();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

bool Thread::Start(std::function<void()> body, std::string* why) {
  Added();
  try {
    if (TakeThreadStartFault()) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    thread_ = std::thread(std::move(body));
    return true;
  } catch (const std::exception& e) {
    Removed();
    if (why != nullptr) *why = e.what();
    return false;
  }
}

void Thread::join() {
  thread_.join();
  Removed();
}

size_t LiveThreads() {
  Live& l = LiveState();
  std::lock_guard<std::mutex> lock(l.mu);
  return l.threads;
}

}  // namespace vorn::platform
