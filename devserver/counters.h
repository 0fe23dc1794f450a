// Traffic counters of a running devserver: what PerformanceCheck reports and
// what tests wait on.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorn::dev {

struct CounterSnapshot {
  uint64_t connections_accepted = 0;
  uint64_t connections_open = 0;
  uint64_t packets_received = 0;  // counted on arrival, before handling
  uint64_t packets_sent = 0;
  uint64_t bytes_received = 0;
  uint64_t bytes_sent = 0;
  uint64_t requests_handled = 0;            // packets whose handling (and answer) is done
  uint64_t malformed_packets = 0;           // headers that closed their connection
  uint64_t connections_refused = 0;         // over the limit, or no thread to serve them
  uint64_t connections_idle_closed = 0;     // silent for the idle timeout
  uint64_t connections_evicted = 0;         // quietest, gave its slot to a new one
  uint64_t connections_unread_dropped = 0;  // took nothing of an answer for too long
  // Streamed value writes dropped because the store was full: they have no
  // answer to say so in (UpdatePointData answers -6 instead).
  uint64_t streamed_writes_refused = 0;
  std::array<uint64_t, 256> by_command{};  // packets received per command code
};

// The snapshot as (name, value) pairs, in the order PerformanceCheck reports
// them: ConnectionsAccepted, ConnectionsOpen, PacketsReceived, PacketsSent,
// BytesReceived, BytesSent, RequestsHandled, MalformedPackets,
// StreamedWritesRefused, then
// "Requests.<command name>" for each command code received so far, in code
// order ("Requests.0xNN" for a code without a name).
std::vector<std::pair<std::string, uint64_t>> NamedCounters(const CounterSnapshot& c);

class Counters {
 public:
  void ConnectionOpened();
  void ConnectionClosed();
  void BytesReceived(uint64_t n);
  void PacketReceived(uint8_t command);
  void PacketSent(uint64_t bytes);
  void RequestHandled();
  void MalformedPacket();
  void ConnectionRefused();
  void ConnectionIdleClosed();
  void StreamedWriteRefused();
  void ConnectionEvicted();
  void ConnectionUnreadDropped();

  CounterSnapshot Snapshot() const;
  // Waits until pred(snapshot) holds or the timeout passes; the result is the
  // last value of pred.
  bool WaitFor(const std::function<bool(const CounterSnapshot&)>& pred,
               std::chrono::milliseconds timeout) const;

 private:
  template <class F>
  void Update(F&& f);

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  CounterSnapshot c_;  // guarded by mu_
};

}  // namespace vorn::dev
