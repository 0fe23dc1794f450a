// The streamed write: every value write that sends without waiting for an
// answer (numeric, string and image; single-point and multi-point) runs this
// one procedure, driven by a description of its packets. What a host sees
// (results, when values leave) is written once, in the public header above
// the value-write exports; how the send buffer is emptied is the proxy's
// (Connection::Deliver and MakeRoom).
//
// Under the proxy mutex, the records are cut into packets of at most
// `records_per_packet` records in the caller's order and appended to the send
// buffer; the server sees the same packets in the same order as if each had
// been sent on its own, while a write costs one send of the buffered bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/function_ref.h"
#include "base/wire.h"
#include "transport/packet.h"

namespace vorn {

class Connection;
class Proxy;

// The callables are referred to, not kept: they must outlive the call of
// RunStreamedWrite (name them as locals; a lambda written inside the braces
// of the description dies before the write runs).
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
int RunStreamedWrite(Proxy& proxy, const StreamedWrite& op, uint32_t count);

}  // namespace vorn
