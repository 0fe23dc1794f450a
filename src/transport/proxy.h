// Proxy: the object behind one communication key. It owns the key's link to
// the server (Link: socket, framer, request buffer, reply loops and the lock
// they are used under), its stream of streamed writes (Stream: send buffer,
// confirmations, cache files), the stored login, and its life: start, stop,
// dispose, and two background threads (reconnect; the background pass). A
// third, the cache files' syncer (CacheSyncer), runs while files are being
// written and is ended by the stream's finish.
//
// Operations reach the connection through Transact, which holds the link's
// lock and hands them the Link; streamed writes through Write and Put, which
// hand the packets to the stream under the same lock. Both go one way down:
// proxy, then stream, then link and socket. A transport failure closes the
// socket and counts a loss on the link; the proxy sees the count move when
// the operation returns and makes sure the reconnect thread is at work.
//
// Lifecycle: constructed (not started) -> Connect -> started; a transport
// failure closes the socket and one reconnect thread connects again and
// repeats the stored login; Stop (from a new Connect, DisposeKey or the
// destructor) lets the stream finish, clears the started flag, wakes and
// joins the background threads, then ends the link and the stream under the
// lock, so no thread touches them afterwards.
//
// Failures inside never end the host or lock the key for good: the lock is
// held by a scoped guard; an operation that cannot have memory answers -1009
// and gives up the connection (its answer may be half read), which is then
// rebuilt; a thread the system will not start leaves its work waiting (the
// key answers from its files and memory meanwhile) and is started at a later
// call on the key.
//
// Three mutexes, always taken in this order and never the other way round:
//   lifecycle_mu_  serialises Connect and Stop;
//   link_.mu()     the link's lock: the connection, the stream, the login;
//   bg_mu_         the background threads' handles and the background pause.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <thread>

#include "base/function_ref.h"
#include "base/mutex.h"
#include "platform/threads.h"
#include "transport/link.h"
#include "transport/stream.h"

struct PerformanceInfo;

namespace vorn {

// How often the background threads look at the proxy.
inline constexpr int kBackgroundPauseMs = 300;
// A background pass that finds the key busy this many times in a row waits
// for it the next time.
inline constexpr int kMaxBusyPasses = 3;
// After a refused re-login the pause doubles up to this, so a changed
// password is not tried every 300 ms.
inline constexpr int kMaxReloginPauseMs = 5000;
// Fixed field sizes of the stored settings; longer texts are refused.
inline constexpr size_t kHostField = 50;
inline constexpr size_t kPortField = 20;
inline constexpr size_t kUserField = 200;
inline constexpr size_t kCacheDirField = 200;

class Proxy {
 public:
  // The cache directory must fit its field (checked by the caller).
  Proxy(bool use_cache, const char* cache_dir, uint32_t cache_cap_mib);
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  // Stops the proxy if started, then connects. False when no connection could
  // be made (the proxy then stays not started).
  bool Connect(const char* host, uint16_t port) EXCLUDES(lifecycle_mu_, link_.mu());
  void Stop() EXCLUDES(lifecycle_mu_, link_.mu());
  // Wakes a call blocked on the connection; it fails as after a lost
  // connection. For shutting down: a Stop that follows no longer waits for a
  // silent server.
  void Interrupt() { link_.Interrupt(); }
  bool IsStarted() const { return started_.load(); }
  // Started, the socket open, and, when a login is stored, that login has
  // succeeded on this connection: only then do streamed writes and cache
  // files leave.
  bool IsConnected() const { return started_.load() && link_.ready(); }
  // The host's bounds of a connect and of an answer, in milliseconds (0:
  // the default); a negative one is refused with -1007.
  int SetTimeouts(int32_t connect_ms, int32_t answer_ms);

  // Runs `op` under the link's lock; -1001 when the proxy is not started.
  int Transact(FunctionRef<int(Link&)> op) EXCLUDES(link_.mu());
  // A streamed write of `count` records (see Stream::Write), and a caller's
  // ready-made packets (Stream::Put); -1001 when not started.
  int Write(const StreamedWrite& op, uint32_t count) EXCLUDES(link_.mu());
  int Put(const uint8_t* data, uint32_t length) EXCLUDES(link_.mu());

  int Login(const char* user, const char* password) EXCLUDES(link_.mu());
  int PerformanceCheck(PerformanceInfo* out, uint16_t capacity, int32_t* count)
      EXCLUDES(link_.mu());
  // The delivery report as one line of JSON into json[0 .. size-1]; -1007
  // with the size needed as text when it does not fit. Works in any state.
  int Statistics(char* json, uint32_t size) EXCLUDES(link_.mu());
  // How long bytes handed to the file being filled may stay off the device:
  // 0 every write, -1 never, else milliseconds. -1007 below -1. Works in any
  // state; a new key starts with VORN_CACHE_SYNC or 1000.
  int SetCacheSync(int32_t interval_ms) EXCLUDES(link_.mu());

  // For fuzzing the reply loops without a socket: starts the proxy with
  // `replies` as every byte the server will ever answer, whatever is asked.
  // What it sends goes nowhere, the end of the bytes is a lost connection
  // (-1002) and no reconnection or background thread is started.
  void StartOffline(const uint8_t* replies, size_t size) EXCLUDES(lifecycle_mu_, link_.mu());

 private:
  // Stop's work, with Connect and Stop already serialised.
  void StopStarted() REQUIRES(lifecycle_mu_) EXCLUDES(link_.mu());
  // Runs `op` with the lock held and started; afterwards a loss on the link
  // makes sure a reconnect thread is at work. With `wait` false it runs only
  // when the lock is free at once: false when it was not (another thread is
  // using the key) and `op` did not run. When `op` throws (memory could not
  // be had) the connection is given up as after a transport failure and
  // *threw is set.
  bool Locked(FunctionRef<void()> op, bool wait, bool* threw = nullptr) EXCLUDES(link_.mu());
  // Notes when the connected state last changed, for the report.
  void NoteState() REQUIRES(link_.mu());
  // Waits up to `ms`, returning early with false once the proxy is stopping.
  bool PauseWhileStarted(int ms) EXCLUDES(bg_mu_);

  // --- Background threads. ---
  // While started: the background thread runs, and a reconnect thread when
  // `reconnect` or an earlier loss whose thread could not start asks for
  // one. A thread that cannot start now is tried again at the next call.
  void StartThreads(bool reconnect) EXCLUDES(bg_mu_);
  void StartThreadsLocked(bool reconnect) REQUIRES(bg_mu_);
  void ReconnectLoop() EXCLUDES(link_.mu(), bg_mu_);
  // One reconnection attempt: connects, repeats the stored login and only
  // then counts as connected. False when it must be tried again; *refused
  // tells a refused login from a failed connect.
  bool TryReconnect(bool* refused) EXCLUDES(link_.mu());
  // The background thread: every 300 ms while started, a pass that replays
  // the cache files (caching on) and tends the stream.
  void BackgroundLoop() EXCLUDES(link_.mu());
  // One pass. It does not wait for a key in use: a host that is writing
  // sends, asks for confirmations and takes their answers itself, and
  // waiting for the lock of a key written without pause costs each of its
  // writes a wake-up. Only after kMaxBusyPasses passes in a row found the key
  // busy does a pass wait, so cache files still leave. False when skipped.
  bool BackgroundPass(bool wait) EXCLUDES(link_.mu());
  // One replay pass: while connected and no other proxy is replaying the
  // directory, every cache file in the order of their numbers, each under
  // the lock; ends at the first transport failure or file that must be
  // waited for. False when the key was busy and `wait` is false.
  bool ReplayCacheFiles(bool wait) EXCLUDES(link_.mu());

  const bool use_cache_;  // caching asked for, with a directory

  Mutex lifecycle_mu_;

  Link link_;
  Stream stream_ GUARDED_BY(link_.mu());
  std::string host_ GUARDED_BY(link_.mu());
  std::string port_text_ GUARDED_BY(link_.mu());
  std::string user_ GUARDED_BY(link_.mu());
  std::string password_ GUARDED_BY(link_.mu());
  // For the delivery report: connections rebuilt, and the connected state
  // as last noted with the time it began (0: never started).
  uint64_t reconnects_ GUARDED_BY(link_.mu()) = 0;
  bool noted_connected_ GUARDED_BY(link_.mu()) = false;
  uint32_t state_since_ GUARDED_BY(link_.mu()) = 0;

  // Read without a lock by the quick tests; written under the link's lock.
  std::atomic<bool> started_{false};

  Mutex bg_mu_;
  std::condition_variable_any bg_cv_;
  // Started while started (Connect, a loss, a later call when a start
  // failed), joined by Stop.
  platform::Thread background_thread_ GUARDED_BY(bg_mu_);
  platform::Thread reconnect_thread_ GUARDED_BY(bg_mu_);
  bool reconnect_running_ GUARDED_BY(bg_mu_) = false;
  // A loss asked for a reconnect thread that could not start.
  bool reconnect_wanted_ GUARDED_BY(bg_mu_) = false;
  // A failed start was said (once until a start succeeds).
  bool start_reported_ GUARDED_BY(bg_mu_) = false;
  // Read without bg_mu_ by every call: a thread is missing, try again.
  std::atomic<bool> threads_missing_{false};
};

}  // namespace vorn
