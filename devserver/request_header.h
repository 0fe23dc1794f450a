// What the devserver reads from a request's header before it dispatches it.
#pragma once

#include "transport/packet.h"

namespace vorn::dev {

// A request carries the protocol mark; one without it is not of this
// protocol, and the connection is closed like after a malformed packet.
inline bool HasProtocolMark(const PacketHeader& h) { return h.mark == kProtocolMark; }

// A request expects an answer when its reply flag is set. The numeric update
// 0x45 is the one value write that travels with reply flag 0 and is answered
// all the same; the other writes are streamed and never answered.
inline bool ExpectsAnswer(const PacketHeader& h) {
  return h.reply != 0 || h.command == static_cast<uint8_t>(Cmd::kUpdatePointData);
}

}  // namespace vorn::dev
