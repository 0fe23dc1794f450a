// Proxy: the object behind one communication key.
//
// It owns one TCP connection, the send buffer of streamed writes, a request
// buffer of one packet, the framer that cuts replies into packets, the
// store-and-forward cache, the stored login and the background threads
// (reconnect; the background pass).
//
// No value is lost across a server loss: a streamed write that was sent has
// only reached the socket, and a server that goes away takes the bytes it had
// not read with it. So the bytes sent since the last confirmation stay in the
// send buffer, in front of the waiting writes. A confirmation is a
// PerformanceCheck round trip: the server reads a connection in order, so its
// answer proves that everything sent before the request was read. The
// request is sent once kConfirmAfterBytes are unconfirmed, in the same send
// as the run of writes in front of it, and by the background pass when bytes
// sent before its previous pass are still unconfirmed (so no byte stays
// unconfirmed for much more than two passes). The writes go on meanwhile: the
// answer is taken by a later write, when the next block of the send buffer is
// needed, by the background pass, or before the next request on the
// connection (answers come in order). Only when every block of the send
// buffer holds unconfirmed bytes does a write wait for the answer. Stop
// confirms everything; a host's own PerformanceCheck confirms as well. When
// the connection fails the unconfirmed bytes wait again, ahead of the newer
// writes, and leave again on the next connection (or go to a cache file):
// packets the server did read then arrive twice, none is lost.
//
// Every use of the connection runs under the proxy mutex through Transact(),
// which hands the operation a Connection. Requests are built in the request
// buffer, never in the send buffer, so streamed writes waiting there survive
// any read and leave with the next streamed write. An answer always ends at a
// packet boundary (the more flag frames it), whatever the operation made of
// the bodies.
//
// Memory: the send buffer and the request buffer are mapped pages, resident
// only once written; the background pass gives back the pages of a drained
// buffer once the key has been quiet for a pass.
//
// Lifecycle: constructed (not started) -> Connect -> started; a transport
// failure closes the socket and one reconnect thread connects again and
// repeats the stored login; Stop (from a new Connect, DisposeKey or the
// destructor) clears the started flag, wakes and joins the background threads,
// then closes the socket and frees the buffers under the mutex, so no thread
// touches them afterwards.
//
// Three mutexes, always taken in this order and never the other way round:
//   lifecycle_mu_  serialises Connect and Stop;
//   mu_            the proxy mutex: the connection and every buffer;
//   bg_mu_         the reconnect thread's handle and the background pause.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "base/function_ref.h"
#include "base/mutex.h"
#include "base/wire.h"
#include "platform/pages.h"
#include "transport/cache_files.h"
#include "transport/connection.h"
#include "transport/packet.h"
#include "transport/packet_framer.h"
#include "transport/socket.h"

struct PerformanceInfo;

namespace vorn {

// A silent peer is given up after this many readiness waits for one packet.
inline constexpr int kMaxTimeouts = 5;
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
  bool Connect(const char* host, uint16_t port) EXCLUDES(lifecycle_mu_, mu_);
  void Stop() EXCLUDES(lifecycle_mu_, mu_);
  // Wakes a call blocked on the connection; it fails as after a lost
  // connection. For shutting down: a Stop that follows no longer waits for a
  // silent server.
  void Interrupt() { SocketShutdown(socket_); }
  bool IsStarted() const { return started_.load(); }
  // Started, the socket open, and, when a login is stored, that login has
  // succeeded on this connection: only then do streamed writes and cache
  // files leave.
  bool IsConnected() const {
    return started_.load() && socket_.load() != platform::kInvalidSocket && !awaiting_login_.load();
  }

  // Runs `op` under the proxy mutex; -1001 when the proxy is not started.
  int Transact(FunctionRef<int(Connection&)> op) EXCLUDES(mu_);
  // The same, but only if the mutex is free at once: false when it was not
  // (another thread is using the key) and `op` did not run. With `wait` it
  // waits for the mutex as Transact does.
  bool TryTransact(FunctionRef<int(Connection&)> op, bool wait = false) EXCLUDES(mu_);

  int Login(const char* user, const char* password) EXCLUDES(mu_);
  int PerformanceCheck(PerformanceInfo* out, uint16_t capacity, int32_t* count) EXCLUDES(mu_);

  // Cache settings as constructed (connect clears the flag without a directory).
  bool use_cache() const { return use_cache_; }
  const std::string& cache_dir() const { return cache_dir_; }
  uint32_t cache_cap_mib() const { return cache_cap_mib_; }
  uint32_t construction_time() const { return construction_time_; }

  // Waits up to `ms`, returning early with false once the proxy is stopping.
  bool PauseWhileStarted(int ms) EXCLUDES(bg_mu_);

  // For fuzzing the reply loops without a socket: starts the proxy with
  // `replies` as every byte the server will ever answer, whatever is asked.
  // What it sends goes nowhere, the end of the bytes is a lost connection
  // (-1002) and no reconnection or background thread is started.
  void StartOffline(const uint8_t* replies, size_t size) EXCLUDES(lifecycle_mu_, mu_);

 private:
  friend class Connection;

  // Stop's work, with Connect and Stop already serialised.
  void StopStarted() REQUIRES(lifecycle_mu_) EXCLUDES(mu_);
  // A fresh send buffer, request buffer and framer for a new start. False
  // when the system has no pages for them.
  bool MapBuffersLocked() REQUIRES(mu_);

  // --- The connection, under the proxy mutex. ---
  int SendRequestLocked(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) REQUIRES(mu_);
  // Builds a request as SendRequestLocked does but sends only what the
  // socket takes at once; the rest waits in the request buffer and leaves
  // while answers are read (ReadPacketLocked). A request is queued only once
  // the one before it has left whole. *size: the request's bytes.
  int QueueRequestLocked(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body,
                         uint32_t* size) REQUIRES(mu_);
  // Sends what the socket takes now of the queued request: 0, or -1002 (the
  // socket is then closed and reconnection starts).
  int PushQueuedLocked() REQUIRES(mu_);
  bool QueuedLocked() const REQUIRES(mu_) { return queued_at_ < queued_end_; }
  // One round of the packet reader's wait while a queued request has bytes
  // to send: the socket is written and read as each becomes possible, so a
  // server that stops reading until its answers are taken never blocks us,
  // nor we it. 0 to go on (a timed-out wait is counted in *timeouts), or
  // -1002 after a failure (the socket is then closed).
  int ReceiveWhileSendingLocked(int* timeouts) REQUIRES(mu_);
  // Builds a request in the request buffer: its size, or 0 when it does not
  // fit one packet.
  uint32_t BuildRequestLocked(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body)
      REQUIRES(mu_);
  // Sends bytes whole, and `next` right behind them in the same sends: 0,
  // -1002 (the socket is then closed and reconnection starts) or -1003 (not
  // connected).
  int SendAllLocked(const uint8_t* data, uint32_t length, const uint8_t* next = nullptr,
                    uint32_t next_length = 0) REQUIRES(mu_);
  int ReadPacketLocked(PacketHeader* header, WireReader* body) REQUIRES(mu_);
  // Closes the socket after a transport failure and makes sure a reconnect
  // thread is at work.
  void FailConnectionLocked() REQUIRES(mu_);
  int LoginLocked(Connection& c) REQUIRES(mu_);

  // --- The one send-buffer policy: deliver, spill or drop. ---
  int DeliverLocked() REQUIRES(mu_);
  bool MakeRoomLocked() REQUIRES(mu_);
  // Writes the waiting bytes to cache files of at most kSendBufferSize bytes
  // each, cut at packet boundaries. False when a file cannot be written; the
  // bytes not written stay waiting.
  bool SpillLocked() REQUIRES(mu_);
  // Confirms every byte sent: the round trip, waited for. 0 forgets the
  // unconfirmed bytes; after a failure they wait again (a refusal also holds
  // streamed writes back until a login succeeds).
  int ConfirmLocked() REQUIRES(mu_);
  // Asks for a confirmation of every byte sent so far without waiting. Given
  // the first waiting run, it sends the run with the request behind it.
  int AskConfirmationLocked(const uint8_t* run = nullptr, uint32_t run_size = 0) REQUIRES(mu_);
  // Takes the answer to the confirmation asked for, if any: with `wait`
  // false only when it has begun to arrive. 0, or -1002 after a transport
  // failure or a refusal (the bytes then wait again).
  int TakeConfirmationLocked(bool wait) REQUIRES(mu_);
  // 1 when bytes of an answer are there to read, 0 when none are yet, -1 when
  // the connection failed.
  int AnswerArrivedLocked() REQUIRES(mu_);
  // The server refused a confirmation: what it covered was not delivered.
  void RefusedLocked(int status) REQUIRES(mu_);
  // The unconfirmed bytes wait again, ahead of the waiting writes.
  void PutBackLocked() REQUIRES(mu_);
  // At stop: every streamed write leaves confirmed, else is kept in a cache
  // file (caching on), else is lost (caching off).
  void FinishStreamingLocked() REQUIRES(mu_);
  // The background pass's care of the send buffer: writes that waited for a
  // connection leave, a due confirmation is made, and the pages of a buffer
  // that has drained and stayed quiet since the last pass are given back.
  void TendSendBufferLocked() REQUIRES(mu_);

  // --- Background threads. ---
  void StartReconnectThread() EXCLUDES(bg_mu_);
  void ReconnectLoop() EXCLUDES(mu_, bg_mu_);
  // One reconnection attempt: connects, repeats the stored login and only
  // then counts as connected. False when it must be tried again; *refused
  // tells a refused login from a failed connect.
  bool TryReconnect(bool* refused) EXCLUDES(mu_);
  // The background thread: every 300 ms while started, a pass that replays
  // the cache files (caching on) and tends the send buffer.
  void BackgroundLoop() EXCLUDES(mu_);
  // One pass. It does not wait for a key in use: a host that is writing
  // sends, asks for confirmations and takes their answers itself, and
  // waiting for the mutex of a key written without pause costs each of its
  // writes a wake-up. Only after kMaxBusyPasses passes in a row found the key
  // busy does a pass wait, so cache files still leave. False when skipped.
  bool BackgroundPass(bool wait) EXCLUDES(mu_);
  // One replay pass: while connected, every cache file in the order of their
  // numbers, each under the proxy mutex; ends at the first transport failure.
  // False when the key was busy and `wait` is false.
  bool ReplayCacheFiles(bool wait) EXCLUDES(mu_);
  // Sends one file in chunks, then confirms that the server has read it and
  // deletes it. 0 when delivered or skipped (it cannot be opened, or another
  // proxy is replaying it), else the transport code; the file then stays
  // and is sent again whole later.
  int ReplayFileLocked(const CacheFile& file, uint8_t* chunk) REQUIRES(mu_);

  const bool use_cache_flag_;
  bool use_cache_;  // written by Connect before the threads start, read-only while started
  const std::string cache_dir_;
  const uint32_t cache_cap_mib_;
  const uint32_t construction_time_;

  Mutex lifecycle_mu_;
  // Started by Connect, joined by Stop.
  std::thread background_thread_ GUARDED_BY(lifecycle_mu_);

  Mutex mu_;
  std::string host_ GUARDED_BY(mu_);
  std::string port_text_ GUARDED_BY(mu_);
  CacheFiles cache_ GUARDED_BY(mu_);
  std::string user_ GUARDED_BY(mu_);
  std::string password_ GUARDED_BY(mu_);
  SendBuffer send_ GUARDED_BY(mu_);
  // A confirmation asked for and not yet answered, and the stream position
  // it covers.
  bool confirming_ GUARDED_BY(mu_) = false;
  uint64_t confirm_position_ GUARDED_BY(mu_) = 0;
  // The stream position the last background pass had sent up to.
  uint64_t pass_position_ GUARDED_BY(mu_) = 0;
  // Deliveries so far, and as the last background pass saw them: a pass
  // that finds the same number finds a quiet key.
  uint64_t deliveries_ GUARDED_BY(mu_) = 0;
  uint64_t deliveries_seen_ GUARDED_BY(mu_) = 0;
  platform::PageBuffer request_buf_ GUARDED_BY(mu_);
  // The queued request's bytes still to send: [queued_at_, queued_end_) of
  // the request buffer.
  uint32_t queued_at_ GUARDED_BY(mu_) = 0;
  uint32_t queued_end_ GUARDED_BY(mu_) = 0;
  // Transport failures so far (see Connection::losses).
  uint64_t losses_ GUARDED_BY(mu_) = 0;
  PacketFramer framer_ GUARDED_BY(mu_);
  bool offline_ GUARDED_BY(mu_) = false;  // see StartOffline

  // Read without a mutex by the quick tests; written under mu_.
  std::atomic<bool> started_{false};
  // Set while the stored login has not (yet) succeeded on the connection.
  std::atomic<bool> awaiting_login_{false};
  // Used under mu_; closed from any thread (the variable is atomic, and a
  // close only takes the handle out).
  SocketVar socket_{platform::kInvalidSocket};

  Mutex bg_mu_;
  std::condition_variable_any bg_cv_;
  std::thread reconnect_thread_ GUARDED_BY(bg_mu_);
  bool reconnect_running_ GUARDED_BY(bg_mu_) = false;
};

}  // namespace vorn
