// The devserver: a stand-in for the process-data server that speaks the
// library's protocol over TCP. Tests start it in-process on a free loopback
// port; the vorn-devserver executable wraps it.
//
//   vorn::dev::Options opt;
//   opt.users = {{"alice", "secret"}};
//   vorn::dev::DevServer server(opt);
//   ASSERT_TRUE(server.Start());
//   ... connect to 127.0.0.1:server.port() ...
//
// Each connection gets its own thread. Per connection, packets are read and
// handled in order and answered in order; a request that expects an answer
// (reply flag 1, or code 0x45) is answered before the next packet is read,
// unless an answer delay is set (below); the streamed writes (reply flag 0)
// are handled without an answer. A malformed header (packet length below 12
// or protocol mark not 0x4E) closes the connection.
//
// Answer delay (Options::answer_delay, SetAnswerDelay): each answer leaves
// no earlier than its request's arrival plus the delay, as over a slow link.
// The connection is read on meanwhile: later requests are handled and their
// answers queued behind the earlier ones (held_answers.h). A malformed header (packet length below
// 12 or protocol mark not 0x4E) closes the connection.
//
// Bounds, so that no client can take the server down: at most
// Options::max_connections connections are served at once (one more is
// closed as soon as it is accepted, and so is one whose thread cannot be
// started), a connection on which no whole packet arrives for
// Options::idle_timeout is closed (one byte now and then does not keep it),
// a full server gives the slot of its quietest connection to a new one
// (connection_threads.h), one answer holds at most Options::max_answer_bytes
// (reply.h), the answers not yet read by their clients hold at most
// Options::max_unsent_bytes together (unsent_answers.h; a client that reads
// nothing is dropped, with a line on standard error), and the stored values
// take at most Options::max_store_bytes.
//
// Stop() (also run by the destructor) closes the listening socket and every
// connection and joins every thread; nothing outlives the object.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/connection_threads.h"
#include "devserver/counters.h"
#include "devserver/fault_injector.h"
#include "devserver/handler_table.h"
#include "devserver/held_answers.h"
#include "devserver/request_header.h"
#include "devserver/store.h"
#include "devserver/unsent_answers.h"
#include "platform/net.h"
#include "transport/packet_framer.h"

namespace vorn::dev {

enum class AccessMode {
  kOpen,   // every request is served, logged in or not
  kLogin,  // requests other than Login need a successful Login first
};

struct Options {
  std::string host = "127.0.0.1";  // dotted IPv4 address to listen on
  uint16_t port = 0;               // 0: a free port, see DevServer::port()
  AccessMode access = AccessMode::kOpen;
  std::map<std::string, std::string> users;  // user -> password, for Login
  // Records per packet in list answers; the default splits the
  // PerformanceCheck answer into several packets.
  size_t records_per_packet = 4;
  // Connections served at once; a connection beyond them is accepted and
  // closed at once, as is one whose thread cannot be started.
  size_t max_connections = 256;
  // When all are taken, a new connection takes the slot of the one quiet
  // longest, if that one has been quiet (no whole packet, not busy) this
  // long; else the new one is closed.
  std::chrono::milliseconds evict_quiet_after{100};
  // A connection on which no whole packet arrives for this long is closed
  // (the time restarts with each packet, not each byte); 0: never.
  std::chrono::milliseconds idle_timeout = std::chrono::minutes(10);
  // Bytes of one answer, all its packets together; an answer that would pass
  // it goes out as one empty packet of status kStatusAnswerTooLarge.
  size_t max_answer_bytes = size_t{64} << 20;
  // Every answer is held this long after its request arrived before it
  // leaves (0: answered at once); see SetAnswerDelay.
  std::chrono::milliseconds answer_delay{0};
  // Bytes of answers built and not yet taken by their clients, all
  // connections together. A client that takes no byte of its answer for
  // idle_timeout is dropped, and so is one that takes nothing for
  // kShortPatience while another answer waits for room.
  size_t max_unsent_bytes = size_t{256} << 20;
  // Bytes the stored values may take (about: StoreData::stored_bytes); a
  // value write past it stores nothing and UpdatePointData answers
  // kStatusStoreFull.
  uint64_t max_store_bytes = uint64_t{256} << 20;
};

class DevServer {
 public:
  // How long a client may take no byte of its answer while the server is
  // short of room for answers.
  static constexpr std::chrono::milliseconds kShortPatience{1000};

  explicit DevServer(Options options = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Listens and starts accepting. False, with a message in *error, when the
  // address cannot be bound. A server starts once.
  bool Start(std::string* error = nullptr);
  // Closes the listening socket and all connections, ends stalls and joins
  // every thread. Safe to call more than once.
  void Stop();

  uint16_t port() const { return threads_.port(); }
  const Options& options() const { return options_; }
  Store& store() { return store_; }
  // Handlers may be replaced or added before Start().
  HandlerTable& handlers() { return handlers_; }

  // Settings that may change while running.
  void SetAccessMode(AccessMode mode) { access_ = mode; }
  void SetRecordsPerPacket(size_t n) { records_per_packet_ = n ? n : 1; }
  // Holds every answer this long after its request arrived (0: none), for
  // requests that arrive from now on. A negative delay counts as 0.
  void SetAnswerDelay(std::chrono::milliseconds delay) {
    answer_delay_ms_ = std::max<int64_t>(0, delay.count());
  }
  std::chrono::milliseconds answer_delay() const {
    return std::chrono::milliseconds(answer_delay_ms_.load());
  }

  // Counters, and a wait on them (a condition, not a sleep).
  CounterSnapshot counters() const { return counters_.Snapshot(); }
  bool WaitForCounters(const std::function<bool(const CounterSnapshot&)>& pred,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return counters_.WaitFor(pred, timeout);
  }

  // Test hooks. Thread-safe; a fault applies to the next packet on any
  // connection.
  // The next `count` connections find no thread to serve them, as when the
  // system has none left to give.
  void FailThreadStarts(uint32_t count) { threads_.FailThreadStarts(count); }
  // Closes every open connection now (also ends their stalls).
  void DropAllConnections();
  // The next `answered` packets are served; the one after them is not
  // handled and its connection is closed (0: the next packet).
  void DropAfter(uint32_t answered) { faults_.DropAfter(answered); }
  // The next request that expects an answer is held this long, then served.
  void StallNext(std::chrono::milliseconds duration) { faults_.StallNext(duration); }
  // The next request that expects an answer is held until ReleaseStall(),
  // its connection is dropped or the server stops.
  void StallNextUntilReleased() { faults_.StallNext(std::chrono::milliseconds(-1)); }
  void ReleaseStall() { faults_.ReleaseStall(); }
  // The next `count` requests that expect an answer get one empty packet
  // with this status and are not handled.
  void AnswerNextWith(int16_t status, uint32_t count = 1) { faults_.AnswerNextWith(status, count); }
  // The next answer stops after `packets` packets and its connection closes.
  void CutNextAnswer(size_t packets) { faults_.CutNextAnswer(packets); }
  // Disarms every pending fault and releases stalls.
  void ClearFaults() { faults_.Clear(); }

 private:
  using Connection = ConnectionThreads::Connection;

  void Serve(Connection& conn);
  // False when the connection must close. `arrived`: when the packet's last
  // bytes were received.
  bool HandlePacket(Connection& conn, Session& session, HeldAnswers& held, const Frame& frame,
                    std::chrono::steady_clock::time_point arrived);
  void Dispatch(Session& session, const Request& req, Reply& reply);
  bool SendAnswer(Connection& conn, const std::vector<std::vector<uint8_t>>& packets,
                  std::optional<size_t> cut_after);
  // How long a client may take nothing of its answer, now.
  std::chrono::milliseconds Patience() const;

  const Options options_;
  std::atomic<AccessMode> access_;
  std::atomic<size_t> records_per_packet_;
  std::atomic<int64_t> answer_delay_ms_;
  Store store_;
  Counters counters_;
  HandlerTable handlers_;
  FaultInjector faults_;
  UnsentAnswers unsent_;

  // Last: its threads use everything above, and it joins them first.
  ConnectionThreads threads_;
};

}  // namespace vorn::dev
