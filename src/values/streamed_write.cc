#include "values/streamed_write.h"

#include <algorithm>

#include "VornProxyApi.h"
#include "transport/proxy.h"

namespace vorn {
namespace {

// Appends one packet (header, then the body that `encode` writes) behind the
// bytes waiting in the send buffer. False, with the buffer unchanged, when it
// does not fit the room left or one packet.
bool AppendPacket(SendBuffer& buf, const StreamedWrite& op, uint32_t first, uint32_t n) {
  size_t room = std::min<size_t>(kSendBufferSize - buf.size, kMaxPacketSize);
  uint8_t* start = buf.data.get() + buf.size;
  WireWriter w(start, room);
  w.Zeros(kHeaderSize);
  op.encode(w, first, n);
  if (!w.ok()) return false;
  PacketHeader h = RequestHeader(op.command, static_cast<uint16_t>(n));
  h.length = static_cast<uint16_t>(w.size());
  EncodeHeader(h, start);
  buf.size += static_cast<uint32_t>(w.size());
  return true;
}

// Empties the send buffer: into a new cache file when caching is on, else
// the waiting bytes are dropped.
void SpillOrDropLocked(Exchange& x) {
  SendBuffer& buf = x.send_buffer();
  if (x.proxy().use_cache()) {
    x.cache().Spill(buf.data.get(), buf.size, !x.proxy().IsConnected());
  }
  buf.size = 0;
}

}  // namespace

int DeliverLocked(Exchange& x) {
  if (!x.proxy().IsConnected()) return VORN_E_TRANSPORT;
  // Cache files hold older writes: the buffer waits until they are replayed.
  if (x.proxy().use_cache() && x.cache().AnyFile()) return VORN_E_TRANSPORT;
  SendBuffer& buf = x.send_buffer();
  int rc = x.SendAll(buf.data.get(), buf.size);
  if (rc == VORN_OK) buf.size = 0;
  return rc;
}

void MakeRoomLocked(Exchange& x) {
  // Bytes that can go out now are sent rather than kept.
  if (DeliverLocked(x) == VORN_OK) return;
  SpillOrDropLocked(x);
}

int RunStreamedWrite(VornProxyApi& proxy, const StreamedWrite& op, uint32_t count) {
  return proxy.Transact([&](Exchange& x) {
    SendBuffer& buf = x.send_buffer();
    // The packets collect in the send buffer and leave together at the end
    // (or earlier, whenever the buffer is full): the same bytes in the same
    // order as one send per packet, in far fewer calls.
    for (uint32_t first = 0; first < count;) {
      uint32_t n = std::min(op.records_per_packet, count - first);
      if (buf.size + op.estimate(n) > kSendBufferSize) MakeRoomLocked(x);
      if (!AppendPacket(buf, op, first, n)) {
        // The estimate fell short of the exact size: make room for real.
        MakeRoomLocked(x);
        // Every packet description fits one packet in an empty buffer; a
        // packet that still does not fit is a fault of the description.
        if (!AppendPacket(buf, op, first, n)) return VORN_E_INTERNAL;
      }
      first += n;
    }
    return DeliverLocked(x);
  });
}

}  // namespace vorn
