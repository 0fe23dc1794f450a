#include "transport/proxy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "VornProxyApi.h"
#include "base/call_note.h"
#include "base/log.h"

namespace vorn {
namespace {

// Overwrites a secret before its memory is released or reused.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// The flush interval of a new key: VORN_CACHE_SYNC when it holds a whole
// number of milliseconds from -1 up, else the default.
int32_t DefaultCacheSync() {
  const char* text = std::getenv("VORN_CACHE_SYNC");
  if (text == nullptr || *text == '\0') return kDefaultCacheSyncMs;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || ms < kNeverSync || ms > INT32_MAX) return kDefaultCacheSyncMs;
  return static_cast<int32_t>(ms);
}

}  // namespace

Proxy::Proxy(bool use_cache, const char* cache_dir, uint32_t cache_cap_mib)
    : use_cache_(use_cache && cache_dir != nullptr && cache_dir[0] != '\0'),
      stream_(cache_dir != nullptr ? cache_dir : "", cache_cap_mib,
              static_cast<uint32_t>(std::time(nullptr))) {
  MutexLock lock(link_.mu());
  stream_.set_cache_sync(DefaultCacheSync());
}

Proxy::~Proxy() {
  // The message the protocol's description of the library prescribes.
  LogMessage("VornProxyApi dispose.");
  Stop();
  MutexLock lock(link_.mu());
  link_.End();
  Wipe(password_);
}

// ---- Its life ----------------------------------------------------------------

bool Proxy::Connect(const char* host, uint16_t port) {
  MutexLock life(lifecycle_mu_);
  StopStarted();
  std::string host_text = host != nullptr ? host : "";
  std::string port_text = std::to_string(port);
  {
    MutexLock lock(link_.mu());
    host_ = host_text;
    port_text_ = port_text;
  }
  std::string why;
  if (!link_.Connect(host_text, port_text, &why)) {
    // The host sees only "no connection"; the message says what failed.
    ReportFailure("connect to %s:%s failed: %s", host_text.c_str(), port_text.c_str(), why.c_str());
    return false;
  }
  {
    MutexLock lock(link_.mu());
    if (!link_.Start() || !stream_.Start(link_, use_cache_)) {
      link_.End();
      stream_.End(link_);
      return false;
    }
    started_ = true;
    NoteState();
  }
  background_thread_ = std::thread([this] { BackgroundLoop(); });
  return true;
}

int Proxy::SetTimeouts(int32_t connect_ms, int32_t answer_ms) {
  if (connect_ms < 0 || answer_ms < 0) return VORN_E_INVALID_ARGUMENT;
  link_.SetTimeouts(connect_ms, answer_ms);
  return VORN_OK;
}

void Proxy::StartOffline(const uint8_t* replies, size_t size) {
  MutexLock life(lifecycle_mu_);
  StopStarted();
  MutexLock lock(link_.mu());
  if (!link_.Start(replies, size) || !stream_.Start(link_, use_cache_)) return;
  started_ = true;
}

void Proxy::Stop() {
  MutexLock life(lifecycle_mu_);
  StopStarted();
}

void Proxy::StopStarted() {
  if (!started_) return;
  {
    MutexLock lock(link_.mu());
    stream_.Finish(link_);
    started_ = false;
    NoteState();
  }
  std::thread reconnect;
  {
    MutexLock bg(bg_mu_);
    bg_cv_.notify_all();
    reconnect = std::move(reconnect_thread_);
  }
  if (reconnect.joinable()) reconnect.join();
  if (background_thread_.joinable()) background_thread_.join();
  // Every operation checks the started flag under the lock, so once the
  // background threads are gone nothing else can touch the link or stream.
  MutexLock lock(link_.mu());
  link_.End();
  stream_.End(link_);
}

// ---- Under the lock ----------------------------------------------------------

bool Proxy::Locked(FunctionRef<void()> op, bool wait) {
  if (!started_) return wait;
  if (wait) {
    link_.mu().lock();
  } else if (!link_.mu().try_lock()) {
    return false;
  }
  // Stop may have run while this call waited for the lock.
  bool lost = false;
  if (started_) {
    const uint64_t losses = link_.losses();
    op();
    lost = link_.losses() != losses && !link_.offline();
    // A loss met by a request: the stream's unconfirmed and waiting bytes
    // go to a cache file now, not at its next write.
    if (lost) stream_.Collect(link_);
    NoteState();
  }
  // Under the lock, as the failure itself was: no thread is started after
  // Stop has cleared the started flag.
  if (lost) StartReconnectThread();
  link_.mu().unlock();
  return true;
}

int Proxy::Transact(FunctionRef<int(Link&)> op) {
  int rc = VORN_E_NOT_STARTED;
  Locked(
      [&] {
        link_.mu().AssertHeld();
        rc = op(link_);
      },
      true);
  return rc;
}

int Proxy::Write(const StreamedWrite& op, uint32_t count) {
  return Transact([&](Link&) {
    link_.mu().AssertHeld();
    return stream_.Write(link_, op, count);
  });
}

int Proxy::Put(const uint8_t* data, uint32_t length) {
  return Transact([&](Link&) {
    link_.mu().AssertHeld();
    return stream_.Put(link_, data, length);
  });
}

int Proxy::Login(const char* user, const char* password) {
  // A cut user name or password would log in as someone else, or fail in a
  // way the caller could not explain.
  if (!FitsField(user, kUserField) || !FitsField(password, kUserField)) {
    return VORN_E_INVALID_ARGUMENT;
  }
  return Transact([&](Link&) {
    link_.mu().AssertHeld();
    user_ = user;
    // The password it replaces is overwritten, not left in freed memory.
    Wipe(password_);
    password_ = password;
    return link_.LogIn(user_, password_);
  });
}

int Proxy::PerformanceCheck(PerformanceInfo* out, uint16_t capacity, int32_t* count) {
  *count = 0;
  uint32_t delivered = 0;
  int rc = Transact([&](Link&) {
    link_.mu().AssertHeld();
    return stream_.PerformanceCheck(link_, out, capacity, &delivered);
  });
  *count = static_cast<int32_t>(delivered);
  return rc;
}

void Proxy::NoteState() {
  const bool connected = IsConnected();
  if (connected == noted_connected_) return;
  noted_connected_ = connected;
  state_since_ = static_cast<uint32_t>(std::time(nullptr));
}

int Proxy::Statistics(char* json, uint32_t size) {
  DeliveryReport r;
  {
    MutexLock lock(link_.mu());
    NoteState();
    r.started = started_;
    r.connected = IsConnected();
    r.since = state_since_;
    r.caching = use_cache_;
    stream_.Report(link_, &r);
    r.counters.reconnects = reconnects_;
  }
  return CopyReport(DeliveryReportJson(r), json, size);
}

int Proxy::SetCacheSync(int32_t interval_ms) {
  if (interval_ms < kNeverSync) return VORN_E_INVALID_ARGUMENT;
  MutexLock lock(link_.mu());
  stream_.set_cache_sync(interval_ms);
  return VORN_OK;
}

bool Proxy::PauseWhileStarted(int ms) {
  MutexLock bg(bg_mu_);
  bg_cv_.wait_for(bg_mu_, std::chrono::milliseconds(ms), [this] { return !started_.load(); });
  return started_.load();
}

// ---- Reconnection --------------------------------------------------------------

void Proxy::StartReconnectThread() {
  MutexLock bg(bg_mu_);
  // One reconnect thread at a time: a failure while one is at work needs no
  // second one, which would only race it for the socket.
  if (reconnect_running_ || !started_) return;
  // A previous thread has cleared its flag under this lock and is returning.
  if (reconnect_thread_.joinable()) reconnect_thread_.join();
  reconnect_running_ = true;
  reconnect_thread_ = std::thread([this] { ReconnectLoop(); });
}

void Proxy::ReconnectLoop() {
  int pause = kBackgroundPauseMs;
  for (;;) {
    {
      // Deciding to end and clearing the flag happen under one hold, so a
      // failure right after this check always finds no thread and starts one.
      MutexLock bg(bg_mu_);
      if (!started_ || IsConnected()) {
        reconnect_running_ = false;
        return;
      }
    }
    bool refused = false;
    if (TryReconnect(&refused)) continue;
    pause = refused ? std::min(pause * 2, kMaxReloginPauseMs) : kBackgroundPauseMs;
    PauseWhileStarted(pause);
  }
}

bool Proxy::TryReconnect(bool* refused) {
  std::string host, port;
  {
    MutexLock lock(link_.mu());
    host = host_;
    port = port_text_;
    // A connection counts only once the stored login has succeeded on it.
    link_.set_awaiting_login(!user_.empty());
  }
  if (link_.open()) return false;
  if (!link_.Connect(host, port)) return false;
  int rc = Transact([&](Link&) {
    link_.mu().AssertHeld();
    ++reconnects_;
    if (user_.empty()) return VORN_OK;
    int login = link_.LogIn(user_, password_);
    if (login != VORN_OK && link_.open()) {
      // Refused: nothing may travel on this connection; the next attempt
      // starts from a new one.
      link_.Close();
      *refused = true;
    }
    return login;
  });
  return rc == VORN_OK;
}

// ---- The background pass ---------------------------------------------------------

void Proxy::BackgroundLoop() {
  int busy = 0;
  do {
    busy = BackgroundPass(busy >= kMaxBusyPasses) ? 0 : busy + 1;
  } while (PauseWhileStarted(kBackgroundPauseMs));
}

bool Proxy::BackgroundPass(bool wait) {
  if (use_cache_ && !ReplayCacheFiles(wait)) return false;
  return Locked(
      [&] {
        link_.mu().AssertHeld();
        stream_.Tend(link_);
      },
      wait);
}

bool Proxy::ReplayCacheFiles(bool wait) {
  std::unique_ptr<uint8_t[]> chunk;
  // Writes made while the files leave go to a new file behind them: the
  // turn is taken again until a round delivers nothing or stops short, so
  // that a host writing without pause gets back to sending directly.
  for (bool again = true; again;) {
    if (!IsConnected()) return true;
    std::vector<CacheFile> files;
    bool turn = false;
    const bool looked = Locked(
        [&] {
          link_.mu().AssertHeld();
          turn = stream_.BeginReplay(link_, &files);
        },
        wait);
    if (!looked) return false;
    wait = true;
    // Nothing waits, or another proxy is replaying this directory's files:
    // going on with newer ones would overtake its.
    if (!turn) return true;
    // Only while there is something to replay.
    if (!chunk) chunk.reset(new uint8_t[kReplayChunkSize]);
    uint64_t delivered = 0;
    bool all_went = true;
    for (CacheFile& file : files) {
      bool go_on = false;
      if (IsConnected()) {
        Transact([&](Link&) {
          link_.mu().AssertHeld();
          const uint64_t before = stream_.replayed_files();
          go_on = stream_.Replay(link_, &file, chunk.get());
          delivered += stream_.replayed_files() - before;
          return VORN_OK;
        });
      }
      // Not connected, a transport failure, a file that must be waited for,
      // or the proxy is stopping: the rest waits, in order, for a later pass.
      if (!go_on) {
        all_went = false;
        break;
      }
    }
    {
      // Also when stopping: the turn ends with this round.
      MutexLock lock(link_.mu());
      stream_.EndReplay(link_);
    }
    again = all_went && delivered > 0;
  }
  return true;
}

}  // namespace vorn
