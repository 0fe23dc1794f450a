// The lock-held handle's steps and the reply loops that every request/reply
// operation runs.
#include "transport/connection.h"

#include <atomic>

#include "VornProxyApi.h"
#include "transport/proxy.h"

namespace vorn {
namespace {

std::atomic<uint64_t> g_max_answer_bytes{kMaxAnswerBytes};
std::atomic<int64_t> g_max_answer_ms{
    std::chrono::duration_cast<std::chrono::milliseconds>(kMaxAnswerTime).count()};

}  // namespace

void SetAnswerBoundsForTesting(uint64_t bytes, std::chrono::milliseconds time) {
  g_max_answer_bytes = bytes;
  g_max_answer_ms = time.count();
}

// A Connection exists only inside Proxy::Transact (or a proxy method that
// holds the mutex), so the proxy mutex is held for every step below.

int Connection::Send(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) {
  proxy_.mu_.AssertHeld();
  return proxy_.SendRequestLocked(cmd, count, body);
}

int Connection::Queue(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body,
                      uint32_t* size) {
  proxy_.mu_.AssertHeld();
  return proxy_.QueueRequestLocked(cmd, count, body, size);
}

bool Connection::Queued() {
  proxy_.mu_.AssertHeld();
  return proxy_.QueuedLocked();
}

uint64_t Connection::losses() {
  proxy_.mu_.AssertHeld();
  return proxy_.losses_;
}

int Connection::Read(PacketHeader* header, WireReader* body) {
  proxy_.mu_.AssertHeld();
  return proxy_.ReadPacketLocked(header, body);
}

SendBuffer& Connection::send_buffer() {
  proxy_.mu_.AssertHeld();
  return proxy_.send_;
}

int Connection::Deliver() {
  proxy_.mu_.AssertHeld();
  // A write: the background pass leaves the pages of a busy key alone.
  ++proxy_.deliveries_;
  return proxy_.DeliverLocked();
}

bool Connection::MakeRoom() {
  proxy_.mu_.AssertHeld();
  return proxy_.MakeRoomLocked();
}

int Connection::ForEachPacket(FunctionRef<int(const PacketHeader&, WireReader&)> fn) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(g_max_answer_ms.load());
  const uint64_t max_bytes = g_max_answer_bytes.load();
  uint64_t bytes = 0;
  int result = VORN_OK;
  for (;;) {
    PacketHeader h;
    WireReader body(nullptr, 0);
    int rc = Read(&h, &body);
    if (rc != VORN_OK) return rc;
    bytes += h.length;
    if (h.more != 0 && (bytes > max_bytes || Clock::now() > deadline)) {
      // The answer is given up mid-way: only a new connection is back on a
      // packet boundary.
      proxy_.mu_.AssertHeld();
      proxy_.FailConnectionLocked();
      return VORN_E_TRANSPORT;
    }
    if (result == VORN_OK) result = fn(h, body);
    // The more flag alone frames an answer: packets after a failure are still
    // read, so the next request starts on a packet boundary.
    if (h.more == 0) return result;
  }
}

int Connection::ForEachBody(FunctionRef<int(const PacketHeader&, WireReader&)> fn, bool* capacity,
                            int16_t* last_status) {
  return ForEachPacket([&](const PacketHeader& h, WireReader& body) {
    if (last_status != nullptr) *last_status = h.status;
    if (h.status == VORN_E_CAPACITY) {
      *capacity = true;
      return VORN_OK;
    }
    if (h.status != 0) return static_cast<int>(h.status);
    return fn(h, body);
  });
}

int Connection::StatusAnswer() {
  return ForEachPacket(
      [](const PacketHeader& h, WireReader&) { return static_cast<int>(h.status); });
}

int Connection::FinalStatusAnswer() {
  int last = VORN_OK;
  int rc = ForEachPacket([&](const PacketHeader& h, WireReader&) {
    last = h.status;
    return VORN_OK;
  });
  return rc != VORN_OK ? rc : last;
}

int Connection::RecordAnswer(FunctionRef<bool(WireReader&)> parse) {
  return ForEachPacket([&](const PacketHeader& h, WireReader& body) {
    if (h.status != 0) return static_cast<int>(h.status);
    return parse(body) ? VORN_OK : VORN_E_BAD_REPLY;
  });
}

int Connection::ListAnswer(uint32_t capacity, uint32_t* delivered,
                           FunctionRef<bool(uint32_t, WireReader&)> parse, ListOptions options) {
  bool skipped = false;
  auto packet = [&](const PacketHeader& h, WireReader& body) {
    if (h.status != 0) return static_cast<int>(h.status);  // only without the -1004 rule
    if (!options.capacity_per_record && static_cast<uint64_t>(*delivered) + h.count > capacity) {
      skipped = true;  // a packet is taken whole or not at all
      return VORN_OK;
    }
    for (uint32_t i = 0; i < h.count; ++i) {
      if (*delivered >= capacity) {
        skipped = true;  // the array is full: every later record is skipped too
        break;
      }
      if (!parse(*delivered, body)) return VORN_E_BAD_REPLY;
      ++*delivered;
    }
    return VORN_OK;
  };
  int rc =
      options.capacity_status_continues ? ForEachBody(packet, &skipped) : ForEachPacket(packet);
  if (rc != VORN_OK) return rc;
  return skipped ? VORN_E_CAPACITY : VORN_OK;
}

}  // namespace vorn
