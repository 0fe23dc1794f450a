// Link: a proxy's connection to the server. It holds the socket, the framer
// that cuts the received bytes into packets, the request buffer of one packet
// and the reply loops, and the lock under which all of them are used: one
// request and its whole answer, or one run of streamed writes, never
// interleaved with another thread's traffic.
//
// Operations get a Link& only from Proxy::Transact, which holds the lock for
// as long as the operation runs. Requests are built in the request buffer,
// never in the send buffer of streamed writes, and an answer always ends at a
// packet boundary (the more flag frames it), whatever the operation made of
// its bodies.
//
// One answer may be owed: a status request sent without waiting for its
// answer (the stream's confirmation, see Stream). Answers come in order, so a
// request takes the owed answer first and keeps its outcome for the stream.
//
// A transport failure closes the socket and counts a loss; the stream puts
// its unconfirmed bytes back and the proxy reconnects when they see the count
// move. The link never calls up into either.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "base/function_ref.h"
#include "base/mutex.h"
#include "base/wire.h"
#include "platform/pages.h"
#include "transport/packet.h"
#include "transport/packet_framer.h"
#include "transport/socket.h"

namespace vorn {

// A silent peer is given up after this many readiness waits for one packet.
inline constexpr int kMaxTimeouts = 5;

// The bound of one answer: a server that goes on sending packets with the
// more flag set must not hold the lock (and with it every call on the key,
// and its DisposeKey) for ever. An answer of more than 1 GiB, or one still
// going after 10 minutes, fails as a transport failure (-1002; the connection
// is closed and rebuilt). The largest real answers (a history of millions of
// records) stay far below both.
inline constexpr uint64_t kMaxAnswerBytes = uint64_t{1} << 30;
inline constexpr std::chrono::seconds kMaxAnswerTime{600};
// Test hook: lowers both bounds.
void SetAnswerBoundsForTesting(uint64_t bytes, std::chrono::milliseconds time);

class Link {
 public:
  // The proxy's lock: the connection, the request buffer and the framer, and
  // everything the proxy keeps beside them (the stream, the stored login).
  Mutex& mu() RETURN_CAPABILITY(mu_) { return mu_; }

  // --- Without the lock: the socket variable is atomic. ---

  // Connects the closed socket: never under the lock, a connect may take
  // kConnectTimeoutMs.
  bool Connect(const std::string& host, const std::string& port, std::string* why = nullptr);
  // The host's bounds (VornSetTimeouts), in milliseconds; 0 keeps the
  // default: a connect gives up after kConnectTimeoutMs, a silent peer after
  // kMaxTimeouts readiness waits. With answer_ms a send or an answer that
  // does not move for that long fails at once (-1002), saying it timed out.
  void SetTimeouts(int connect_ms, int answer_ms) {
    connect_ms_ = connect_ms;
    answer_ms_ = answer_ms;
  }
  // Wakes a call blocked on the socket; it fails as after a lost connection.
  void Interrupt() { SocketShutdown(socket_); }
  bool open() const { return socket_.load() != platform::kInvalidSocket; }
  // Open, and the stored login, when there is one, has succeeded on it: only
  // then do streamed writes and cache files leave.
  bool ready() const { return open() && !awaiting_login_.load(); }
  void set_awaiting_login(bool awaiting) { awaiting_login_ = awaiting; }

  // --- Its life, under the lock. ---

  // A fresh request buffer and framer for a new start, with the socket just
  // connected; `offline` (for fuzzing the reply loops without a socket)
  // gives every byte the server will ever answer: what is sent goes nowhere
  // and the end of the bytes is a lost connection. False when the system
  // has no pages.
  bool Start(const uint8_t* offline = nullptr, size_t offline_size = 0) REQUIRES(mu_);
  // Closes the socket and frees the buffers: nothing travels until Start.
  void End() REQUIRES(mu_);
  // Closes a connection on which nothing may travel (a refused login); the
  // next one starts from a new socket.
  void Close() REQUIRES(mu_);
  // Transport failures so far; every one closed the socket.
  uint64_t losses() const REQUIRES(mu_) { return losses_; }
  bool offline() const REQUIRES(mu_) { return offline_; }

  // --- Requests: only ever through a Link& handed out under the lock. ---

  // Builds one request (header, then the body that `body` writes) in the
  // request buffer and sends it whole, after taking the owed answer. -1007
  // without sending when the body would not fit one packet, else the send
  // result (0, -1002, -1003).
  int Send(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body);
  int Send(Cmd cmd, uint16_t count) {
    return Send(cmd, count, [](WireWriter&) {});
  }
  // Builds a request as Send does, but sends only what the socket takes at
  // once: the rest leaves while answers are read (Read sends it whenever the
  // socket can take more), so the requests of one call can be on their way
  // while earlier answers are still coming. A request is queued only once
  // the one before it has left: Queued() must be false. *size: the request's
  // bytes.
  int Queue(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body, uint32_t* size);
  // Part of the last queued request has not left yet.
  bool Queued() const REQUIRES(mu_) { return queued_at_ < queued_end_; }
  // Reads the next reply packet. The body stays valid until the next read.
  int Read(PacketHeader* header, WireReader* body);
  // Logs in with the login request and reads its final status. A refusal
  // (or failure) leaves the link awaiting a login.
  int LogIn(const std::string& user, const std::string& password);

  // --- The reply loops: every answer is read by one of these. ---

  // Reads the packets of one answer until a packet with more flag 0 and calls
  // `fn` for each. A non-zero result of `fn` becomes the answer's result and
  // ends the interpretation; the remaining packets are read and discarded so
  // that the connection stays at a packet boundary. A reader failure ends the
  // answer at once with the reader's code.
  int ForEachPacket(FunctionRef<int(const PacketHeader&, WireReader&)> fn);
  // The -1004 rule of the answers that read on past it: each status-0 packet
  // goes to `fn`; a packet with status -1004 is skipped and sets *capacity;
  // any other status ends the interpretation with that status. With
  // `last_status`, the status of the last packet read is stored there.
  int ForEachBody(FunctionRef<int(const PacketHeader&, WireReader&)> fn, bool* capacity,
                  int16_t* last_status = nullptr);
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

  // --- Streamed bytes and the owed answer, for the stream. ---

  // Sends bytes whole: 0, -1002 (a loss) or -1003 (not connected).
  int SendRun(const uint8_t* data, uint32_t length) REQUIRES(mu_);
  // Sends `cmd` (no body) with the run, if any, in front of it in the same
  // send, and owes its status answer.
  int Ask(Cmd cmd, const uint8_t* run = nullptr, uint32_t run_size = 0) REQUIRES(mu_);

  enum class Owed {
    kNone,      // nothing owed, or its answer was taken and is gone
    kNotYet,    // asked not to wait, and no byte of it has arrived
    kAnswered,  // status 0: the server read everything sent before the request
    kRefused,   // another status: what came before it was refused
    kLost,      // the connection failed first
  };
  // Takes the owed answer: with `wait` false only when it has begun to
  // arrive. A refusal leaves the link awaiting a login (a server that wants a
  // login refuses streamed writes without one).
  Owed TakeOwed(bool wait) REQUIRES(mu_);
  // The outcome of an owed answer that a request took on its way out, once.
  Owed TakeSettled() REQUIRES(mu_);

  // Closes the socket after a transport failure, or after bytes half sent
  // that leave the connection off a packet boundary, and counts the loss.
  void Fail() REQUIRES(mu_);
  // Gives back the framer's memory while nothing is being read.
  void ReleaseMemory() REQUIRES(mu_) { framer_.ReleaseMemory(); }

 private:
  // How long a send or receive waits for readiness, and how many such waits
  // in a row give a silent peer up.
  struct Waits {
    int wait_ms;
    int most;
  };
  Waits CurrentWaits() const;
  // Builds a request in the request buffer: its size, or 0 when it does not
  // fit one packet.
  uint32_t Build(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) REQUIRES(mu_);
  // Sends bytes whole, and `next` right behind them in the same sends.
  int SendAll(const uint8_t* data, uint32_t length, const uint8_t* next = nullptr,
              uint32_t next_length = 0) REQUIRES(mu_);
  // 1 when bytes of an answer are there to read, 0 when none are yet, -1 when
  // the connection failed.
  int AnswerArrived() REQUIRES(mu_);
  // Sends what the socket takes now of the queued request: 0, or -1002 (a
  // loss).
  int PushQueued() REQUIRES(mu_);
  // One round of the reader's wait while a queued request has bytes to send:
  // the socket is written and read as each becomes possible, so a server
  // that stops reading until its answers are taken never blocks us, nor we
  // it. 0 to go on (a timed-out wait is counted in *timeouts), or -1002
  // after a failure (a loss).
  int ReceiveWhileSending(int* timeouts) REQUIRES(mu_);
  Mutex mu_;
  // Used under mu_; connected and closed from any thread (the variable is
  // atomic, and a close only takes the handle out).
  SocketVar socket_{platform::kInvalidSocket};
  // Set while the stored login has not (yet) succeeded on the connection.
  std::atomic<bool> awaiting_login_{false};
  std::atomic<int> connect_ms_{0};
  std::atomic<int> answer_ms_{0};
  bool started_ GUARDED_BY(mu_) = false;
  bool offline_ GUARDED_BY(mu_) = false;
  platform::PageBuffer request_buf_ GUARDED_BY(mu_);
  // The queued request's bytes still to send: [queued_at_, queued_end_) of
  // the request buffer.
  uint32_t queued_at_ GUARDED_BY(mu_) = 0;
  uint32_t queued_end_ GUARDED_BY(mu_) = 0;
  PacketFramer framer_ GUARDED_BY(mu_);
  uint64_t losses_ GUARDED_BY(mu_) = 0;
  bool owed_ GUARDED_BY(mu_) = false;
  Owed settled_ GUARDED_BY(mu_) = Owed::kNone;
};

}  // namespace vorn
