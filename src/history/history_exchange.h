// The common frame of the single-point history queries (numeric, string and
// image): one request, then the reply packets, each body one history block
// whose records go to the query's step.
//
// Under the proxy mutex the request is sent and the reply read with the
// reply loop that reads on past -1004 (Link::ForEachBody); a block
// that cannot be read or expanded ends the interpretation with its code
// (numeric_blocks.h, payload_blocks.h).
//
// The result: the failure that ended the exchange, else -1004 when a packet
// carried it or a record found no room, else 0. The closing step then runs
// by the step's rule (history_steps.h); a record it cannot store makes the
// result -1004 even after a failure.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"
#include "base/function_ref.h"
#include "history/history_sink.h"
#include "history/history_steps.h"
#include "transport/proxy.h"

namespace vorn {

// Name and range of a single-point request; the interval travels only with
// the sampled numeric command 0x62.
struct RangeRequest {
  const char* name;
  int32_t start;
  int32_t end;
  bool with_interval = false;
  int64_t interval = 0;

  void Write(WireWriter& w) const;
};

struct ExchangeOutcome {
  int failure = VORN_OK;         // what ended the exchange early, 0 when nothing did
  bool capacity_status = false;  // a packet carried status -1004
  bool clean_end = false;        // no failure, and the last packet carried status 0
  bool server_failure = false;   // the failure is the status a packet carried
};

// Sends the request and hands each status-0 reply body to `block`, whose
// non-zero result ends the interpretation.
ExchangeOutcome RunHistoryExchange(Proxy& proxy, Cmd cmd, const RangeRequest& request,
                                   FunctionRef<int(WireReader&)> block);

// The interval a query samples with: below 1 the whole range is one interval.
inline int64_t EffectiveInterval(int32_t start, int32_t end, int32_t interval) {
  return interval < 1 ? int64_t{end} - start + 1 : interval;
}

// Checks what the caller asked before anything is sent: -1006 for
// start > end, -1007 for a point name that does not fit its field.
int CheckRangeQuery(const char* name, int32_t start, int32_t end);

// Runs one single-point query: the exchange, the step over every record,
// then the closing step. `Blocks` reads a body into readings
// (NumericBlocks, PayloadBlocks).
template <class Blocks, class Step>
int RunRangeQuery(Proxy& proxy, Cmd cmd, const RangeRequest& request, Blocks& blocks, Step& step,
                  const SinkBase& sink) {
  using Reading = typename Blocks::Reading;
  const uint64_t dropped_before = sink.dropped();
  const ExchangeOutcome outcome = RunHistoryExchange(proxy, cmd, request, [&](WireReader& body) {
    return blocks.Feed(body, [&](const Reading& r) { step.Feed(r); });
  });
  int result = outcome.failure;
  if (result == VORN_OK && (outcome.capacity_status || sink.dropped() > dropped_before)) {
    result = VORN_E_CAPACITY;
  }
  if (Step::kClose == CloseRule::kAlways ||
      (Step::kClose == CloseRule::kAfterCleanEnd && outcome.clean_end)) {
    const uint64_t dropped = sink.dropped();
    step.Close();
    if (sink.dropped() > dropped) result = VORN_E_CAPACITY;
  }
  return result;
}

}  // namespace vorn
