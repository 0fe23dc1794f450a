// A mutex and its scoped lock that carry lock contracts (thread_annotations.h);
// the standard library's own types carry none. The mutex also meets the
// standard's "Lockable" requirements, so std::condition_variable_any waits on it.
#pragma once

#include <mutex>

#include "base/thread_annotations.h"

namespace vorn {

class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mu_.try_lock(); }
  // Tells the checker that the caller holds this mutex, where it cannot see
  // so itself (a handle that only exists while the mutex is held).
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

 private:
  std::mutex mu_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  // Takes over a mutex its caller has locked (after a try_lock, say).
  MutexLock(Mutex& mu, std::adopt_lock_t) REQUIRES(mu) : mu_(mu) {}
  ~MutexLock() RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

}  // namespace vorn
