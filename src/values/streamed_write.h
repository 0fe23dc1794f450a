// The streamed write: every value write that sends without waiting for an
// answer (numeric, string and image; single-point and multi-point) runs this
// one procedure, driven by a description of its packets.
//
// Under the proxy mutex, the records are cut into packets of at most
// `records_per_packet` records in the caller's order. Each packet is appended
// to the send buffer; the whole buffer is then sent when the proxy is
// connected and no cache file waits, else it stays for a later write and the
// packet's result is -1002. When the buffer would overflow it is spilled to a
// cache file (caching on) or dropped (caching off). The call returns the
// result of its last packet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/function_ref.h"
#include "transport/packet.h"
#include "transport/wire.h"

namespace vorn {

class Exchange;
class VornProxyApi;

struct StreamedWrite {
  Cmd command;
  uint32_t records_per_packet;
  // The size of a packet of n records as estimated before it is written. The
  // buffer is spilled or dropped when this would not fit, so it decides where
  // cache files are cut. It may fall short of the real size: the packet is
  // then written against the exact room left, never past the buffer.
  FunctionRef<size_t(uint32_t n)> estimate;
  // Writes the body of the records [first, first + n).
  FunctionRef<void(WireWriter& w, uint32_t first, uint32_t n)> encode;
};

// Runs a streamed write of `count` records. REQUIRES: count > 0 and every
// name already checked (nothing is refused once packets are being written).
int RunStreamedWrite(VornProxyApi& proxy, const StreamedWrite& op, uint32_t count);

// Steps shared with SendData. Both run under the proxy mutex.
// Empties the send buffer to make room: into a new cache file when caching
// is on, else the waiting bytes are dropped.
void SpillOrDropLocked(Exchange& x);
// Sends the whole send buffer when the proxy is connected and no cache file
// waits (then empties it): 0, -1002 or -1003. Otherwise -1002 and the buffer
// keeps its bytes.
int DeliverLocked(Exchange& x);

}  // namespace vorn
