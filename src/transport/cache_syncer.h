// CacheSyncer: brings the cache files to the device on a thread of its own.
//
// While the server is away a streamed write hands its bytes to the file being
// filled with write() and returns. The flush to the device (fsync,
// FlushFileBuffers) takes milliseconds on a quiet disk and up to seconds on a
// busy one, so it is not the write's: this thread flushes the file being
// filled, the files finished since its last pass and, after a file was
// created, renamed or deleted in it, the directory. A pass starts half an
// interval after the first byte not yet flushed was written, so every byte
// is on the device within the interval while the device keeps up. When it
// does not (bytes written an interval ago are still not flushed), the write
// that finds them waits for a pass that covers them: the bound holds, at the
// device's pace.
//
// It works by name, through handles of its own: a second handle of the
// directory, and each file opened for its flush and closed right after. It
// shares no handle with the writer, which closes, renames and deletes as
// before; a file gone meanwhile (replayed, purged) needs no flush. A
// finished file's last bytes and its new name are flushed by the first pass
// after its finish. The thread also closes the files the purge deleted: the
// last close frees a file's blocks, which waits for the device where the
// file system discards them at once.
//
// One owner (the cache files, under the proxy's lock) calls its members; the
// thread shares only the state below with it, under the syncer's own mutex.
// Stop flushes everything handed so far and ends the thread; the destructor
// stops it, so the thread never outlives the object.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace vorn {

class CacheSyncer {
 public:
  CacheSyncer() = default;
  ~CacheSyncer() { Stop(); }
  CacheSyncer(const CacheSyncer&) = delete;
  CacheSyncer& operator=(const CacheSyncer&) = delete;

  // How long a byte may stay off the device after it was written (> 0).
  void set_interval(std::chrono::milliseconds interval) EXCLUDES(mu_);
  // The directory the names below are in, before the first of them and
  // whenever the owner has opened it again: the syncer keeps a handle of its
  // own.
  void UseDirectory(const platform::Directory& dir) EXCLUDES(mu_);

  // A file being filled was created under `name`: its entry is flushed, and
  // from now on the bytes written to it. Starts the thread.
  void Began(std::string name) EXCLUDES(mu_);
  // Bytes were written to the file being filled. Returns at once unless
  // bytes written an interval ago or more are still not on the device; then
  // waits for a pass that covers them.
  void Wrote() EXCLUDES(mu_);
  // The file being filled was finished and is now `name` (renamed, or left
  // as it was when it could not be): its last bytes and the directory are
  // flushed. An empty name: it was deleted (only the directory is flushed).
  void Finished(std::string name) EXCLUDES(mu_);
  // Entries were deleted from the directory: it is flushed.
  void Removed() EXCLUDES(mu_);
  // The last handle of a deleted file: closed on the thread. Closing it
  // frees the file's blocks, which waits for the device where the file
  // system discards them at once.
  void Release(platform::File file) EXCLUDES(mu_);

  // Flushes everything handed so far, then ends the thread (a later call
  // above starts a new one) and lets go of the directory and of the file
  // being filled.
  void Stop() EXCLUDES(mu_);

  // For tests: the passes completed, and whether anything handed is still
  // not flushed.
  uint64_t passes() const EXCLUDES(mu_);
  bool idle() const EXCLUDES(mu_);

 private:
  using Clock = std::chrono::steady_clock;
  // A file to flush, by name in the directory it was handed with.
  struct Pending {
    std::shared_ptr<platform::Directory> dir;
    std::string name;
  };

  void Run() EXCLUDES(mu_);
  // One pass: takes what waits, flushes it with the mutex released, and
  // keeps what failed for a later pass (unless stopping).
  void Pass() REQUIRES(mu_);
  // Notes work that waits; the pass is due half an interval after the
  // oldest of it.
  void Mark() REQUIRES(mu_);
  // The thread runs, started when it was not. False when the system has no
  // thread to spare: the caller's thread then makes the passes itself, and
  // the next call tries to start it again.
  bool Running();
  // Without a thread: a pass when one is due.
  void PassIfDue() REQUIRES(mu_);
  // Closes the released files, with the mutex released.
  void CloseReleased() REQUIRES(mu_);
  static bool Flush(const Pending& file);

  mutable Mutex mu_;
  // Wakes the thread: work, a hurry, the stop.
  std::condition_variable_any wake_;
  // Wakes a write waiting for a pass.
  std::condition_variable_any passed_;
  // Started and joined by the owner only.
  platform::Thread thread_;
  // A start the system refused was said (once until one succeeds).
  bool start_reported_ = false;

  std::chrono::milliseconds interval_ GUARDED_BY(mu_){1000};
  std::shared_ptr<platform::Directory> dir_ GUARDED_BY(mu_);
  // The file being filled, and whether bytes were written to it since the
  // last pass began.
  Pending filling_ GUARDED_BY(mu_);
  bool filling_dirty_ GUARDED_BY(mu_) = false;
  // Files finished since the last pass began, and the directory to flush.
  std::vector<Pending> finished_ GUARDED_BY(mu_);
  std::shared_ptr<platform::Directory> dirty_dir_ GUARDED_BY(mu_);
  // Deleted files to close.
  std::vector<platform::File> released_ GUARDED_BY(mu_);
  // When the oldest work not taken by a pass was handed, and the oldest
  // work of the pass under way.
  std::optional<Clock::time_point> waiting_since_ GUARDED_BY(mu_);
  std::optional<Clock::time_point> flushing_since_ GUARDED_BY(mu_);
  // A write waits, or the owner stops: the next pass starts now.
  bool hurry_ GUARDED_BY(mu_) = false;
  bool stopping_ GUARDED_BY(mu_) = false;
  uint64_t started_ GUARDED_BY(mu_) = 0;
  uint64_t done_ GUARDED_BY(mu_) = 0;
};

}  // namespace vorn
