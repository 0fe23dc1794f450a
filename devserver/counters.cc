/*
 * Keeps one CounterSnapshot behind a mutex. Each event method passes its change to Update, which
 * applies it under the lock and then wakes every waiter. Snapshot copies the whole struct under
 * the lock. WaitFor re-runs the caller's predicate on each wake-up, so a waiter sees any change
 * that satisfies it. NamedCounters turns a snapshot into the named list used by the counters and
 * wait commands.
 */
#include "devserver/counters.h"

#include <cstdio>

#include "transport/packet.h"

namespace vorn::dev {

// Waiters are notified after the lock is released, so a woken waiter does not block straight away
// on mu_. notify_all is used because each waiter has its own predicate.
template <class F>
void Counters::Update(F&& f) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    f(c_);
  }
  changed_.notify_all();
}

void Counters::ConnectionOpened() {
  Update([](CounterSnapshot& c) {
    ++c.connections_accepted;
    ++c.connections_open;
  });
}
void Counters::ConnectionRefused() {
  Update([](CounterSnapshot& c) { ++c.connections_refused; });
}
void Counters::ConnectionIdleClosed() {
  Update([](CounterSnapshot& c) { ++c.connections_idle_closed; });
}
void Counters::StreamedWriteRefused() {
  Update([](CounterSnapshot& c) { ++c.streamed_writes_refused; });
}

void Counters::ConnectionEvicted() {
  Update([](CounterSnapshot& c) { ++c.connections_evicted; });
}

void Counters::ConnectionUnreadDropped() {
  Update([](CounterSnapshot& c) { ++c.connections_unread_dropped; });
}
// This undoes the connections_open increment that ConnectionOpened made.
void Counters::ConnectionClosed() {
  Update([](CounterSnapshot& c) { --c.connections_open; });
}
void Counters::BytesReceived(uint64_t n) {
  Update([n](CounterSnapshot& c) { c.bytes_received += n; });
}
void Counters::PacketReceived(uint8_t command) {
  Update([command](CounterSnapshot& c) {
    ++c.packets_received;
    ++c.by_command[command];
  });
}
void Counters::PacketSent(uint64_t bytes) {
  Update([bytes](CounterSnapshot& c) {
    ++c.packets_sent;
    c.bytes_sent += bytes;
  });
}
void Counters::RequestHandled() {
  Update([](CounterSnapshot& c) { ++c.requests_handled; });
}
void Counters::MalformedPacket() {
  Update([](CounterSnapshot& c) { ++c.malformed_packets; });
}

CounterSnapshot Counters::Snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  return c_;
}

// The predicate runs with mu_ held, so it must not call back into this Counters object. Its last
// result is returned, so a change that lands exactly at the timeout still counts.
bool Counters::WaitFor(const std::function<bool(const CounterSnapshot&)>& pred,
                       std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return pred(c_); });
}

std::vector<std::pair<std::string, uint64_t>> NamedCounters(const CounterSnapshot& c) {
  std::vector<std::pair<std::string, uint64_t>> out = {
      {"ConnectionsAccepted", c.connections_accepted},
      {"ConnectionsOpen", c.connections_open},
      {"PacketsReceived", c.packets_received},
      {"PacketsSent", c.packets_sent},
      {"BytesReceived", c.bytes_received},
      {"BytesSent", c.bytes_sent},
      {"RequestsHandled", c.requests_handled},
      {"MalformedPackets", c.malformed_packets},
      {"StreamedWritesRefused", c.streamed_writes_refused},
  };
  // Only codes received at least once get an entry. For example, five packets of an unnamed code
  // 0x2A appear as "Requests.0x2A=5". hex[8] holds "0xFF" and its NUL.
  for (size_t code = 0; code < c.by_command.size(); ++code) {
    if (c.by_command[code] == 0) continue;
    std::string name = "Requests.";
    if (const char* known = CommandName(static_cast<uint8_t>(code))) {
      name += known;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(code));
      name += hex;
    }
    out.emplace_back(std::move(name), c.by_command[code]);
  }
  return out;
}

}  // namespace vorn::dev
