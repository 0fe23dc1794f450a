// VornProxyApi: the object behind one communication key.
//
// It owns one TCP connection, the 1 MiB send buffer of streamed writes, a
// request buffer and a reply buffer of one packet each, the cache settings,
// the stored login and the background threads (reconnect; cache replay).
//
// Every use of the connection runs under the proxy mutex through Transact():
// request/reply operations build their request in the request buffer, never
// in the send buffer, so streamed writes waiting there survive any read and
// leave with the next streamed write. Replies are read packet by packet into
// the reply buffer; an answer always ends at a packet boundary (the more flag
// frames it), whatever the operation made of the bodies.
//
// Lifecycle: constructed (not started) -> Connect -> started; a transport
// failure closes the socket and one reconnect thread connects again and
// repeats the stored login; Stop (from a new Connect, DisposeKey or the
// destructor) clears the started flag, wakes and joins the background threads,
// then closes the socket and frees the buffers under the mutex, so no thread
// touches them afterwards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "transport/cache_files.h"
#include "transport/function_ref.h"
#include "transport/packet.h"
#include "transport/socket.h"
#include "transport/wire.h"

struct PerformanceInfo;

namespace vorn {

inline constexpr uint32_t kSendBufferSize = 1048576;
// A silent peer is given up after this many readiness waits in a row.
inline constexpr int kMaxTimeouts = 5;
// How often the background threads look at the proxy.
inline constexpr int kBackgroundPauseMs = 300;
// Fixed field sizes of the stored settings; longer texts are refused.
inline constexpr size_t kHostField = 50;
inline constexpr size_t kPortField = 20;
inline constexpr size_t kUserField = 200;
inline constexpr size_t kCacheDirField = 200;

class VornProxyApi;

// Streamed writes waiting to be sent: whole packets, in write order.
struct SendBuffer {
  std::unique_ptr<uint8_t[]> data;
  uint32_t size = 0;
};

// What an operation may do with the connection while it holds the proxy
// mutex (see VornProxyApi::Transact).
class Exchange {
 public:
  explicit Exchange(VornProxyApi& proxy) : proxy_(proxy) {}

  // Builds one request (header, then the body that `body` writes) and sends it
  // whole. Returns -1007 without sending when the body would not fit one
  // packet, else the send-all result.
  int Send(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body);
  int Send(Cmd cmd, uint16_t count) {
    return Send(cmd, count, [](WireWriter&) {});
  }

  // Reads the next reply packet. The body stays valid until the next read.
  int Read(PacketHeader* header, WireReader* body);

  // Reads the packets of one answer until a packet with more flag 0 and calls
  // `fn` for each. A non-zero result of `fn` becomes the answer's result and
  // ends the interpretation; the remaining packets are read and discarded so
  // that the connection stays at a packet boundary. A reader failure ends the
  // answer at once with the reader's code.
  int ForEachPacket(FunctionRef<int(const PacketHeader&, WireReader&)> fn);

  // Status answer (create, update, delete): the server's status, 0 on success.
  int StatusAnswer();
  // Final-status answer: the status of the packet with more flag 0; earlier
  // statuses are not examined.
  int FinalStatusAnswer();
  // Record answer: `parse` interprets each status-0 body into the caller's
  // output (a later packet overwrites an earlier one). A body that cannot be
  // parsed gives VORN_E_BAD_REPLY.
  int RecordAnswer(FunctionRef<bool(WireReader&)> parse);

  struct ListOptions {
    // A server status of -1004 skips that packet like a full caller array
    // instead of ending the answer.
    bool capacity_status_continues = false;
    // Capacity counts records: records are stored while they fit and the
    // rest are skipped. Otherwise a packet is stored whole or skipped whole.
    bool capacity_per_record = false;
  };
  // List answer: `parse(index, body)` reads one record from the body and
  // stores it as the caller's element `index`; `*delivered` counts the
  // records stored. A record count is trusted only as far as the body holds
  // its records and the capacity has room; -1004 when any record was skipped,
  // -1008 when a record runs past its body (the count then covers the records
  // read whole).
  int ListAnswer(uint32_t capacity, uint32_t* delivered,
                 FunctionRef<bool(uint32_t index, WireReader&)> parse, ListOptions options);

  // Sends bytes whole on the connection: 0, -1002 (the socket is then closed
  // and reconnection starts) or -1003 (not connected).
  int SendAll(const uint8_t* data, uint32_t length);

  SendBuffer& send_buffer();
  // The store-and-forward cache (used only while caching is on).
  CacheFiles& cache();
  // Closes the connection as after a transport failure (reconnection starts):
  // for a sender that cannot finish what it began to send.
  void DropConnection();
  VornProxyApi& proxy() { return proxy_; }

 private:
  VornProxyApi& proxy_;
};

class VornProxyApi {
 public:
  // The cache directory must fit its field (checked by the caller).
  VornProxyApi(bool use_cache, const char* cache_dir, uint32_t cache_cap_mib);
  ~VornProxyApi();
  VornProxyApi(const VornProxyApi&) = delete;
  VornProxyApi& operator=(const VornProxyApi&) = delete;

  // Stops the proxy if started, then connects. False when no connection could
  // be made (the proxy then stays not started).
  bool Connect(const char* host, uint16_t port);
  void Stop();
  // Wakes a call blocked on the connection; it fails as after a lost
  // connection. For shutting down: a Stop that follows no longer waits for a
  // silent server.
  void Interrupt() { SocketShutdown(socket_); }
  bool IsStarted() const { return started_.load(); }
  bool IsConnected() const { return started_.load() && socket_.load() != platform::kInvalidSocket; }

  // Runs `op` under the proxy mutex; -1001 when the proxy is not started.
  int Transact(FunctionRef<int(Exchange&)> op);

  int Login(const char* user, const char* password);
  int PerformanceCheck(PerformanceInfo* out, uint16_t capacity, int32_t* count);

  // Cache settings as constructed (connect clears the flag without a directory).
  bool use_cache() const { return use_cache_; }
  const std::string& cache_dir() const { return cache_dir_; }
  uint32_t cache_cap_mib() const { return cache_cap_mib_; }
  uint32_t construction_time() const { return construction_time_; }

  // Waits up to `ms`, returning early with false once the proxy is stopping.
  bool PauseWhileStarted(int ms);

 private:
  friend class Exchange;

  int SendAllLocked(const uint8_t* data, uint32_t length);
  int ReadPacketLocked(PacketHeader* header, WireReader* body);
  // Receives exactly `length` bytes; false after an error or the fifth timeout.
  bool ReceiveExactly(uint8_t* buf, uint32_t length);
  // Closes the socket after a transport failure and makes sure a reconnect
  // thread is at work.
  void FailConnectionLocked();
  void StartReconnectThread();
  void ReconnectLoop();
  int Relogin();
  int LoginLocked(Exchange& x);
  void StopLocked();
  void FlushOnStopLocked();
  // The cache thread: replays the cache files every 300 ms while started.
  void CacheLoop();

  const bool use_cache_flag_;
  bool use_cache_;
  const std::string cache_dir_;
  const uint32_t cache_cap_mib_;
  const uint32_t construction_time_;

  std::string host_;  // guarded by lifecycle_mu_; read by the reconnect thread
  std::string port_text_;

  std::mutex lifecycle_mu_;  // serialises Connect and Stop

  std::mutex mu_;  // the proxy mutex: guards everything below and the socket's use
  CacheFiles cache_;
  std::string user_;
  std::string password_;
  SendBuffer send_;
  std::unique_ptr<uint8_t[]> request_buf_;
  std::unique_ptr<uint8_t[]> reply_buf_;

  std::atomic<bool> started_{false};
  SocketVar socket_{platform::kInvalidSocket};

  std::mutex bg_mu_;  // guards the reconnect thread's handle and running flag
  std::condition_variable bg_cv_;
  std::thread reconnect_thread_;
  bool reconnect_running_ = false;
  // Started by Connect when caching is on, joined by Stop; only those two
  // (serialised by lifecycle_mu_) touch the handle.
  std::thread cache_thread_;
};

}  // namespace vorn
