#include "transport/name_batches.h"

#include <algorithm>

#include "VornProxyApi.h"

namespace vorn {
namespace {

// How many requests may be in flight once `good` answers of the call have
// come back good. The first two requests go one at a time, as they always
// did: a server that refuses the call (no login, a name it does not know)
// does so in its first answers, so it has then seen no more of the call than
// before, and a call of up to three requests goes exactly as before. Once
// two answers have come back good the server has shown that it takes the
// call, and the window opens to its bound.
uint32_t Window(uint32_t good) { return good < 2 ? 1 : kMaxRequestsInFlight; }

}  // namespace

int NameBatches(Link& c, Cmd cmd, const char* const* names, uint32_t count, uint32_t per_request,
                FunctionRef<void(WireWriter&)> head,
                FunctionRef<int(uint32_t first, uint32_t n)> answer) {
  c.mu().AssertHeld();  // a Link& is handed out only under its lock
  const uint32_t batches = count / per_request + (count % per_request != 0 ? 1 : 0);
  const uint64_t losses = c.losses();
  // The bytes of each request in flight, by its batch number.
  uint32_t sizes[kMaxRequestsInFlight];
  uint32_t sent = 0;      // batches whose request has been queued
  uint32_t answered = 0;  // batches whose answer has been read
  uint32_t good = 0;      // answers read without a failure
  uint64_t bytes = 0;     // request bytes in flight
  int result = VORN_OK;   // the first failed answer's code
  // A request that could not be queued (its body does not fit one packet):
  // the call's result once the answers in front of it have been read.
  int refused = VORN_OK;
  for (;;) {
    while (result == VORN_OK && refused == VORN_OK && sent < batches &&
           sent - answered < Window(good) && bytes < kMaxRequestBytesInFlight && !c.Queued()) {
      const uint32_t first = sent * per_request;
      const uint32_t n = std::min(per_request, count - first);
      uint32_t size = 0;
      const int rc = c.Queue(
          cmd, static_cast<uint16_t>(n),
          [&](WireWriter& w) {
            head(w);
            for (uint32_t i = first; i < first + n; ++i) w.Str(names[i]);
          },
          &size);
      if (rc != VORN_OK) {
        // A send that failed took the connection, and the answers due on it.
        if (c.losses() != losses) return rc;
        refused = rc;
        break;
      }
      sizes[sent % kMaxRequestsInFlight] = size;
      bytes += size;
      ++sent;
    }
    if (answered == sent) return result != VORN_OK ? result : refused;
    const uint32_t first = answered * per_request;
    const uint32_t n = std::min(per_request, count - first);
    // After a failure the answers still due are read past, none stored.
    const int rc = result == VORN_OK
                       ? answer(first, n)
                       : c.ForEachPacket([](const PacketHeader&, WireReader&) { return VORN_OK; });
    if (c.losses() != losses) return result != VORN_OK ? result : rc;
    if (result == VORN_OK) {
      result = rc;
      if (rc == VORN_OK) ++good;
    }
    bytes -= sizes[answered % kMaxRequestsInFlight];
    ++answered;
  }
}

}  // namespace vorn
