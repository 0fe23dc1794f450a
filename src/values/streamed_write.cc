#include "values/streamed_write.h"

#include <algorithm>

#include "VornProxyApi.h"
#include "transport/proxy.h"

namespace vorn {
namespace {

// Appends one packet (header, then the body that `encode` writes) behind the
// bytes waiting in the send buffer and counts its bytes in *appended. False,
// with the buffer unchanged, when it does not fit the room left or one
// packet.
bool AppendPacket(SendBuffer& buf, const StreamedWrite& op, uint32_t first, uint32_t n,
                  uint64_t* appended) {
  size_t room = std::min<size_t>(buf.room(), kMaxPacketSize);
  uint8_t* start = buf.tail();
  WireWriter w(start, room);
  w.Zeros(kHeaderSize);
  op.encode(w, first, n);
  if (!w.ok()) return false;
  PacketHeader h = RequestHeader(op.command, static_cast<uint16_t>(n));
  h.length = static_cast<uint16_t>(w.size());
  EncodeHeader(h, start);
  buf.Grow(static_cast<uint32_t>(w.size()));
  *appended += w.size();
  return true;
}

}  // namespace

int RunStreamedWrite(Proxy& proxy, const StreamedWrite& op, uint32_t count) {
  return proxy.Transact([&](Connection& x) {
    SendBuffer& buf = x.send_buffer();
    // Where this write's bytes begin among the waiting ones. Making room
    // sends or spills bytes from the front; a connection lost meanwhile puts
    // the unconfirmed bytes back in front of them.
    uint32_t mine = buf.waiting();
    auto make_room = [&] {
      const uint32_t before = buf.waiting();
      bool made = x.MakeRoom();
      const uint32_t now = buf.waiting();
      if (now >= before) {
        mine += now - before;
      } else {
        mine -= std::min(mine, before - now);
      }
      return made;
    };
    // The packets collect in the send buffer and leave together at the end
    // (or earlier, whenever the buffer is full): the same bytes in the same
    // order as one send per packet, in far fewer calls.
    uint64_t own = 0;  // bytes this write appended
    for (uint32_t first = 0; first < count;) {
      uint32_t n = std::min(op.records_per_packet, count - first);
      bool fits = op.estimate(n) <= buf.room() || make_room();
      // The estimate may fall short of the exact size: then room is made for
      // real. Every packet description fits one packet in an empty buffer.
      if (fits && !AppendPacket(buf, op, first, n, &own)) {
        fits = make_room();
        if (fits && !AppendPacket(buf, op, first, n, &own)) return VORN_E_INTERNAL;
      }
      if (!fits) {
        // No cache file can be written: what this write put in the buffer
        // goes again, the older bytes stay, and the host is told.
        buf.KeepWaiting(mine);
        return x.NotKept(count);
      }
      first += n;
    }
    return x.EndWrite(own, count);
  });
}

}  // namespace vorn
