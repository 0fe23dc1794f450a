#include "transport/name_batches.h"

#include <algorithm>
#include <cstdio>

#include "VornProxyApi.h"
#include "base/call_note.h"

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

// The requests the server refused, for the call's failure note: which names
// they held. The answers still due after the first refusal are read anyway,
// so their refusals come for free, and a caller looking for the names the
// server does not know need not ask name by name nor ask twice.
class Refusals {
 public:
  void Add(uint32_t first, uint32_t n) {
    if (size_ < kShown) ranges_[size_++] = {first, n};
  }
  bool full() const { return size_ == kShown; }

  // "the server answered S to the requests of names A to B, C to D (of N);
  // the names from E on were not checked", positions counted from 1.
  // `checked` names from the first on had their answers read.
  void Note(int status, uint32_t count, uint32_t checked) const {
    char text[400];
    int at = std::snprintf(text, sizeof text, "the server answered %d to the request%s of names",
                           status, size_ > 1 ? "s" : "");
    for (uint32_t i = 0; i < size_ && at > 0 && at < static_cast<int>(sizeof text); ++i) {
      at += std::snprintf(text + at, sizeof text - at, "%s %u to %u", i > 0 ? "," : "",
                          ranges_[i].first + 1, ranges_[i].first + ranges_[i].n);
    }
    if (checked < count) {
      NoteFailure("%s (of %u); the names from %u on were not checked", text, count, checked + 1);
    } else {
      NoteFailure("%s (of %u)", text, count);
    }
  }

 private:
  static constexpr uint32_t kShown = 8;
  struct Range {
    uint32_t first, n;
  };
  Range ranges_[kShown];
  uint32_t size_ = 0;
};

// The library's own codes: failures of the call, not the server's answer.
bool IsServerStatus(int rc) {
  return rc != VORN_OK && (rc > VORN_E_NOT_STARTED || rc < VORN_E_NOT_KEPT);
}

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
  Refusals refusals;
  // Names whose answers were read, up to the last refusal the note can show.
  uint32_t checked = 0;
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
    if (answered == sent) {
      if (IsServerStatus(result)) refusals.Note(result, count, checked);
      return result != VORN_OK ? result : refused;
    }
    const uint32_t first = answered * per_request;
    const uint32_t n = std::min(per_request, count - first);
    // After a failure the answers still due are read past, none stored.
    bool refused_too = false;
    const int rc = result == VORN_OK ? answer(first, n)
                                     : c.ForEachPacket([&](const PacketHeader& h, WireReader&) {
                                         refused_too = refused_too || h.status != 0;
                                         return VORN_OK;
                                       });
    if (c.losses() != losses) return result != VORN_OK ? result : rc;
    const bool refused_first = result == VORN_OK && IsServerStatus(rc);
    if (result == VORN_OK) {
      result = rc;
      if (rc == VORN_OK) ++good;
    }
    if (!refusals.full()) {
      if (refused_first || refused_too) refusals.Add(first, n);
      checked = first + n;
    }
    bytes -= sizes[answered % kMaxRequestsInFlight];
    ++answered;
  }
}

}  // namespace vorn
