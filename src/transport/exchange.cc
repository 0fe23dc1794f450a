// The request exchange and the reply loops that every request/reply
// operation runs under the proxy mutex.
#include "VornProxyApi.h"
#include "transport/proxy.h"

namespace vorn {

int Exchange::Send(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) {
  uint8_t* buf = proxy_.request_buf_.get();
  WireWriter w(buf, kMaxPacketSize);
  w.Zeros(kHeaderSize);
  body(w);
  // A request must fit one packet; a cut one would say something else.
  if (!w.ok()) return VORN_E_INVALID_ARGUMENT;
  PacketHeader h = RequestHeader(cmd, count);
  h.length = static_cast<uint16_t>(w.size());
  EncodeHeader(h, buf);
  return proxy_.SendAllLocked(buf, static_cast<uint32_t>(w.size()));
}

int Exchange::Read(PacketHeader* header, WireReader* body) {
  return proxy_.ReadPacketLocked(header, body);
}

int Exchange::SendAll(const uint8_t* data, uint32_t length) {
  return proxy_.SendAllLocked(data, length);
}

SendBuffer& Exchange::send_buffer() { return proxy_.send_; }

CacheFiles& Exchange::cache() { return proxy_.cache_; }

void Exchange::DropConnection() { proxy_.FailConnectionLocked(); }

int Exchange::ForEachPacket(FunctionRef<int(const PacketHeader&, WireReader&)> fn) {
  int result = VORN_OK;
  for (;;) {
    PacketHeader h;
    WireReader body(nullptr, 0);
    int rc = Read(&h, &body);
    if (rc != VORN_OK) return rc;
    if (result == VORN_OK) result = fn(h, body);
    // The more flag alone frames an answer: packets after a failure are still
    // read, so the next request starts on a packet boundary.
    if (h.more == 0) return result;
  }
}

int Exchange::StatusAnswer() {
  return ForEachPacket(
      [](const PacketHeader& h, WireReader&) { return static_cast<int>(h.status); });
}

int Exchange::FinalStatusAnswer() {
  int last = VORN_OK;
  int rc = ForEachPacket([&](const PacketHeader& h, WireReader&) {
    last = h.status;
    return VORN_OK;
  });
  return rc != VORN_OK ? rc : last;
}

int Exchange::RecordAnswer(FunctionRef<bool(WireReader&)> parse) {
  return ForEachPacket([&](const PacketHeader& h, WireReader& body) {
    if (h.status != 0) return static_cast<int>(h.status);
    return parse(body) ? VORN_OK : VORN_E_BAD_REPLY;
  });
}

int Exchange::ListAnswer(uint32_t capacity, uint32_t* delivered,
                         FunctionRef<bool(uint32_t, WireReader&)> parse, ListOptions options) {
  bool skipped = false;
  int rc = ForEachPacket([&](const PacketHeader& h, WireReader& body) {
    if (h.status != 0) {
      if (options.capacity_status_continues && h.status == VORN_E_CAPACITY) {
        skipped = true;
        return VORN_OK;
      }
      return static_cast<int>(h.status);
    }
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
  });
  if (rc != VORN_OK) return rc;
  return skipped ? VORN_E_CAPACITY : VORN_OK;
}

}  // namespace vorn
