// Login (0x20) and PerformanceCheck (0x47).
//
// Login body: user wire string, password wire string, nothing else. A user
// from StoreData::users with the matching password logs the connection in
// (status 0); anything else answers kStatusLoginFailed (unknown user, wrong
// password) or kStatusBadRequest (body does not parse) and leaves the
// connection logged out, also when an earlier Login had succeeded.
//
// PerformanceCheck: empty body. The answer is a list of records (name wire
// string, u32 value), records_per_packet per packet, taken when the request
// arrives (it counts itself as received; its own answer is not yet sent):
//   ConnectionsAccepted, ConnectionsOpen, PacketsReceived, PacketsSent,
//   BytesReceived, BytesSent, RequestsHandled, MalformedPackets,
//   then "Requests.<command name>" for each command code received so far, in
//   code order ("Requests.0xNN" for a code without a name).
// Values above 0xFFFFFFFF are reported as 0xFFFFFFFF.
#pragma once

#include "devserver/counters.h"
#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

void RegisterSessionHandlers(HandlerTable& table, Store& store, const Counters& counters);

}  // namespace vorn::dev
