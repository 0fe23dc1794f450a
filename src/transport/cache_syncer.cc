#include "transport/cache_syncer.h"

#include <utility>

#include "base/library_thread.h"

namespace vorn {
namespace {

// Released files waiting to be closed at most; beyond, the owner closes
// them itself (each holds a descriptor).
constexpr size_t kMaxReleased = 64;

}  // namespace

void CacheSyncer::set_interval(std::chrono::milliseconds interval) {
  MutexLock lock(mu_);
  interval_ = interval;
  // A shorter interval may make a pass due sooner.
  wake_.notify_one();
}

void CacheSyncer::UseDirectory(const platform::Directory& dir) {
  auto own = std::make_shared<platform::Directory>(dir.Duplicate());
  MutexLock lock(mu_);
  // Files handed earlier keep the handle they were handed with.
  dir_ = own->is_open() ? std::move(own) : nullptr;
}

void CacheSyncer::Began(std::string name) {
  const bool running = Running();
  MutexLock lock(mu_);
  filling_ = Pending{dir_, std::move(name)};
  filling_dirty_ = false;
  dirty_dir_ = dir_;
  Mark();
  if (!running) PassIfDue();
}

void CacheSyncer::Wrote() {
  const bool running = Running();
  MutexLock lock(mu_);
  filling_dirty_ = true;
  Mark();
  if (!running) {
    PassIfDue();
    return;
  }
  // Bytes of the pass under way are older than those still waiting.
  const Clock::time_point now = Clock::now();
  uint64_t needed = done_;
  if (flushing_since_ && now - *flushing_since_ >= interval_) needed = started_;
  if (waiting_since_ && now - *waiting_since_ >= interval_) {
    needed = started_ + 1;
    hurry_ = true;
    wake_.notify_one();
  }
  // The device is slower than the bound allows: this write waits until
  // every byte older than the interval is flushed (or failed to be).
  while (done_ < needed) passed_.wait(mu_);
}

void CacheSyncer::Finished(std::string name) {
  const bool running = Running();
  MutexLock lock(mu_);
  if (!name.empty()) finished_.push_back(Pending{filling_.dir, std::move(name)});
  filling_ = Pending{};
  filling_dirty_ = false;
  dirty_dir_ = dir_;
  Mark();
  // A pass under way may have found the file gone from its old name: its
  // bytes count as waiting since that pass's oldest.
  if (flushing_since_ && *flushing_since_ < *waiting_since_) waiting_since_ = flushing_since_;
  if (!running) PassIfDue();
}

void CacheSyncer::Removed() {
  const bool running = Running();
  MutexLock lock(mu_);
  dirty_dir_ = dir_;
  Mark();
  if (!running) PassIfDue();
}

void CacheSyncer::Release(platform::File file) {
  const bool running = Running();
  MutexLock lock(mu_);
  // Otherwise it closes as this call returns.
  if (!running || released_.size() >= kMaxReleased) return;
  released_.push_back(std::move(file));
  wake_.notify_one();
}

void CacheSyncer::Stop() {
  if (thread_.joinable()) {
    {
      MutexLock lock(mu_);
      stopping_ = true;
      wake_.notify_one();
    }
    thread_.join();
  }
  MutexLock lock(mu_);
  // Without a thread (none could be started): the last pass is the owner's.
  if (waiting_since_) Pass();
  CloseReleased();
  stopping_ = false;
  // Nothing is held between a stop and the next start.
  dir_ = nullptr;
  filling_ = Pending{};
  filling_dirty_ = false;
}

uint64_t CacheSyncer::passes() const {
  MutexLock lock(mu_);
  return done_;
}

bool CacheSyncer::idle() const {
  MutexLock lock(mu_);
  return !waiting_since_ && !flushing_since_;
}

bool CacheSyncer::Running() {
  if (thread_.joinable()) return true;
  return StartLibraryThread(
      thread_, "flush of the cache files", [this] { Run(); }, &start_reported_);
}

void CacheSyncer::Mark() {
  if (waiting_since_) return;
  waiting_since_ = Clock::now();
  wake_.notify_one();
}

void CacheSyncer::PassIfDue() {
  if (waiting_since_ && Clock::now() >= *waiting_since_ + interval_ / 2) Pass();
}

void CacheSyncer::Run() {
  MutexLock lock(mu_);
  for (;;) {
    if (!released_.empty()) {
      CloseReleased();
      continue;
    }
    if (!waiting_since_) {
      // Stop ends the thread once everything handed is flushed.
      if (stopping_) return;
      wake_.wait(mu_);
      continue;
    }
    const Clock::time_point due = *waiting_since_ + interval_ / 2;
    if (!hurry_ && !stopping_ && Clock::now() < due) {
      wake_.wait_until(mu_, due);
      continue;
    }
    // A pass that could not have memory is tried again half an interval
    // later; the thread goes on.
    const bool passed = RunCaught("flush of the cache files", [&] {
      mu_.AssertHeld();
      Pass();
    });
    if (!passed) wake_.wait_for(mu_, interval_ / 2);
  }
}

void CacheSyncer::Pass() {
  std::vector<Pending> files = std::move(finished_);
  finished_.clear();
  // The file being filled after the finished ones: a file finished since
  // the last pass was begun before it.
  const bool filling = filling_dirty_ && filling_.dir != nullptr;
  if (filling) files.push_back(filling_);
  filling_dirty_ = false;
  std::shared_ptr<platform::Directory> dir = std::move(dirty_dir_);
  dirty_dir_ = nullptr;
  flushing_since_ = waiting_since_;
  waiting_since_.reset();
  hurry_ = false;
  ++started_;

  mu_.unlock();
  std::vector<Pending> failed;
  bool dir_failed = false;
  const bool flushed = RunCaught("flush of the cache files", [&] {
    for (const Pending& file : files) {
      if (!Flush(file)) failed.push_back(file);
    }
    // The files' bytes first, then the names that lead to them.
    dir_failed = dir != nullptr && !dir->Sync();
  });
  if (!flushed) {
    // Memory could not be had: the whole pass counts as failed.
    failed = std::move(files);
    dir_failed = dir != nullptr;
  }
  // The last handle of a directory replaced meanwhile closes here, outside
  // the lock.
  files.clear();
  mu_.lock();

  flushing_since_.reset();
  ++done_;
  passed_.notify_all();
  // A failed flush is tried again half an interval later; at the stop it
  // has had its try.
  if (stopping_ || (failed.empty() && !dir_failed)) return;
  RunCaught("flush of the cache files", [&] {
    mu_.AssertHeld();
    for (Pending& file : failed) {
      if (filling && file.dir == filling_.dir && file.name == filling_.name) {
        filling_dirty_ = true;
      } else {
        finished_.push_back(std::move(file));
      }
    }
  });
  if (dir_failed && dirty_dir_ == nullptr) dirty_dir_ = std::move(dir);
  Mark();
}

void CacheSyncer::CloseReleased() {
  if (released_.empty()) return;
  std::vector<platform::File> files = std::move(released_);
  released_.clear();
  mu_.unlock();
  files.clear();
  mu_.lock();
}

bool CacheSyncer::Flush(const Pending& file) {
  if (file.dir == nullptr) return true;
  platform::Trust trust = platform::Trust::kOwn;
  bool gone = false;
  platform::File f = file.dir->OpenFile(file.name, &trust, &gone);
  // Gone (replayed, purged, renamed on): nothing of it to flush. Not this
  // user's plain file any more: not the library's to flush.
  if (!f.is_open()) return gone || trust != platform::Trust::kOwn;
  return f.Sync();
}

}  // namespace vorn
