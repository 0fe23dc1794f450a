#include "devserver/counters.h"

namespace vorn::dev {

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

bool Counters::WaitFor(const std::function<bool(const CounterSnapshot&)>& pred,
                       std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return pred(c_); });
}

}  // namespace vorn::dev
