// Names in batches (real-time lists, history matrices), with the requests of
// one call kept in flight.
//
// `count` names go out in requests of at most `per_request` names each, in
// order, the header's record count giving the names in the request and every
// body starting with what `head` writes. The server reads a connection in
// order and answers in order, so a request need not wait for the answer to
// the one before it: the next requests leave while earlier answers are still
// coming, and each answer is read, in order, with `answer(first, n)` into the
// caller's elements of its own request. The bytes on the wire are those of
// sending each request after the answer before it; only when they leave
// differs.
//
// The first two requests of a call go one at a time; once their answers
// have come back good, up to the bounds below are in flight.
//
// The first failure of the call (a status, an answer that does not fit its
// request, a lost connection) is its result, as one request at a time would
// give it: no request leaves after it; the answers to requests already on
// their way are read and dropped, none of their records stored, so the
// connection is left at a packet boundary with nothing of this call unread
// for the next. A lost connection ends the call at once: its answers went
// with it, and the connection is rebuilt as after any failed answer.
#pragma once

#include <cstdint>

#include "base/function_ref.h"
#include "transport/link.h"

namespace vorn {

// Requests of one call in flight at most. The server answers a request in
// some tens of microseconds, so 64 keep it busy across a round trip of a
// millisecond or two and still cover most of a 20 ms link; more would only
// pile answers up in the socket buffers (up to 64 answers of at most a few
// packets each) and lengthen what a failure leaves to be read and dropped.
inline constexpr uint32_t kMaxRequestsInFlight = 64;
// Request bytes in flight at most (a request is sent while fewer are, so one
// request may pass it). Kept within what a peer's socket buffers take by
// default (a TCP window of 64 KiB to a few hundred), so requests in flight
// wait in the kernel, not behind a server that is still reading, and a
// server that stops reading is never flooded: 118 names of the longest kind
// (199 bytes) make a request of about 24 KiB, short names one of 2 to 3 KiB.
inline constexpr uint32_t kMaxRequestBytesInFlight = 256 * 1024;

int NameBatches(Link& c, Cmd cmd, const char* const* names, uint32_t count, uint32_t per_request,
                FunctionRef<void(WireWriter&)> head,
                FunctionRef<int(uint32_t first, uint32_t n)> answer);

}  // namespace vorn
