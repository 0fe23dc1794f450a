#include "history/history_exchange.h"

#include <algorithm>
#include <limits>

#include "base/wire.h"

namespace vorn {

void RangeRequest::Write(WireWriter& w) const {
  w.Str(name);
  w.I32(start);
  w.I32(end);
  if (with_interval) {
    // Only a range of more than 2^31 seconds sampled as one interval has a
    // longer interval than the field holds; the largest one asks the same.
    w.I32(static_cast<int32_t>(std::min<int64_t>(interval, std::numeric_limits<int32_t>::max())));
  }
}

int CheckRangeQuery(const char* name, int32_t start, int32_t end) {
  if (start > end) return VORN_E_TIME_RANGE;
  // A cut name would select another point.
  if (!FitsField(name, VORN_NAME_SIZE)) return VORN_E_INVALID_ARGUMENT;
  return VORN_OK;
}

ExchangeOutcome RunHistoryExchange(Proxy& proxy, Cmd cmd, const RangeRequest& request,
                                   FunctionRef<int(WireReader&)> block) {
  ExchangeOutcome outcome;
  int16_t last_status = 0;
  outcome.failure = proxy.Transact([&](Link& x) {
    int sent = x.Send(cmd, 1, [&](WireWriter& w) { request.Write(w); });
    if (sent != VORN_OK) return sent;
    return x.ForEachBody([&](const PacketHeader&, WireReader& body) { return block(body); },
                         &outcome.capacity_status, &last_status);
  });
  outcome.clean_end = outcome.failure == VORN_OK && last_status == 0;
  // The reply loop stops looking at packets once one failed, so the status
  // last seen is that of the failing packet; a read failure comes after a
  // packet whose status was 0 or -1004, never equal to it.
  outcome.server_failure = outcome.failure != VORN_OK && outcome.failure == last_status;
  return outcome;
}

}  // namespace vorn
