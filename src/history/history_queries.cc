// The single-point history queries: numeric (0x43, 0x62), string (0x58) and
// image (0x79), each with its client-side step.
#include "history/history_queries.h"

#include "history/history_exchange.h"
#include "history/numeric_blocks.h"
#include "history/payload_blocks.h"

namespace vorn {
namespace {

// Runs the sampling step `step` over the reply to `request`.
template <class Blocks, class Out>
int RunSampled(Proxy& proxy, Cmd cmd, SampleStep step, const RangeRequest& request,
               int64_t interval, Blocks& blocks, RecordSink<Out>& sink) {
  using Reading = typename Blocks::Reading;
  // Each case builds a different step type over the same start and end, so RunRangeQuery is
  // instantiated once per step; the kRaw step takes no interval.
  switch (step) {
    case SampleStep::kRaw: {
      RawStep<Reading, Out> raw(request.start, request.end, sink);
      return RunRangeQuery(proxy, cmd, request, blocks, raw, sink);
    }
    case SampleStep::kSnap: {
      SnapStep<Reading, Out> snap(request.start, request.end, interval, sink);
      return RunRangeQuery(proxy, cmd, request, blocks, snap, sink);
    }
    case SampleStep::kSnapRaw: {
      SnapRawStep<Reading, Out> snap_raw(request.start, request.end, interval, sink);
      return RunRangeQuery(proxy, cmd, request, blocks, snap_raw, sink);
    }
  }
  // Reached only for a SampleStep value outside the three enumerators, such as one cast from an
  // integer.
  return VORN_E_INVALID_ARGUMENT;
}

// String and image queries all send the raw command; the sampling is ours.
template <class Out>
int QueryPayloadHist(Proxy& proxy, Cmd cmd, const PayloadKind& kind, SampleStep step,
                     const HistQuery& q, RecordSink<Out>& sink) {
  // The interval is settled before the range is checked. Per the HistQuery rule, a value below 1
  // becomes the whole range: start 100, end 159 and interval 0 give one sample time with a step of
  // 60.
  const int64_t interval = EffectiveInterval(q.start, q.end, q.interval);
  // A non-zero check result is returned before any exchange, so the sink stays empty.
  if (int rc = CheckRangeQuery(q.name, q.start, q.end)) return rc;
  PayloadBlocks blocks(kind);
  // Every step sends the same request, which carries no interval; SnapStep and SnapRawStep pick
  // their samples from the full raw reply.
  return RunSampled(proxy, cmd, step, RangeRequest{q.name, q.start, q.end}, interval, blocks, sink);
}

// Runs a sink query into the caller's array and reports the count.
template <class Out, class Count, class Query>
int IntoArray(Out* out, uint32_t capacity, Count* count, Query&& query) {
  *count = 0;
  // The sink writes only out[0, capacity); records beyond it are refused and counted as drops
  // rather than written.
  ArraySink<Out> sink(out, capacity);
  const int rc = query(sink);
  *count = static_cast<Count>(sink.count());
  // The count is taken from the sink even when rc is an error, so the caller still learns how many
  // records were stored before the failure. Count is int32_t or uint32_t, as each export declares
  // it.
  return rc;
}

}  // namespace

int QueryHist(Proxy& proxy, SampleStep step, const HistQuery& q, RecordSink<NumericValue>& sink) {
  const int64_t interval = EffectiveInterval(q.start, q.end, q.interval);
  if (int rc = CheckRangeQuery(q.name, q.start, q.end)) return rc;
  NumericBlocks blocks;
  // Raw reading asks for 0x43 with a plain range; the interval computed above is only used by the
  // snapshot steps.
  if (step == SampleStep::kRaw) {
    return RunSampled(proxy, Cmd::kGetHistRaw, step, RangeRequest{q.name, q.start, q.end}, interval,
                      blocks, sink);
  }
  // The server is asked with the interval the client samples with.
  const RangeRequest request{q.name, q.start, q.end, true, interval};
  // Only kSnap and kSnapRaw get here, since kRaw returned above; the client step samples the 0x62
  // reply with the same interval the server was given.
  return RunSampled(proxy, Cmd::kGetHistSnap, step, request, interval, blocks, sink);
}

int QueryHistStat(Proxy& proxy, StatFill fill, const HistQuery& q,
                  RecordSink<StatisticsValue>& sink) {
  const int64_t interval = EffectiveInterval(q.start, q.end, q.interval);
  if (int rc = CheckRangeQuery(q.name, q.start, q.end)) return rc;
  NumericBlocks blocks;
  // Statistics always read the raw 0x43 reply; StatStep derives every interval itself, and fill
  // chooses the times that carried values get.
  StatStep stat(q.start, q.end, interval, fill, sink);
  return RunRangeQuery(proxy, Cmd::kGetHistRaw, RangeRequest{q.name, q.start, q.end}, blocks, stat,
                       sink);
}

int QueryStringHist(Proxy& proxy, SampleStep step, const HistQuery& q,
                    RecordSink<StringValue>& sink) {
  return QueryPayloadHist(proxy, Cmd::kGetStringHist, kStringKind, step, q, sink);
}

int QueryImageHist(Proxy& proxy, SampleStep step, const HistQuery& q,
                   RecordSink<ImageValue>& sink) {
  return QueryPayloadHist(proxy, Cmd::kGetImageHist, kImageKind, step, q, sink);
}

int GetHistRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, NumericValue* out,
               uint32_t capacity, uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<NumericValue>& sink) {
    return QueryHist(proxy, SampleStep::kRaw, {name, start, end}, sink);
  });
}

int GetHistRawEach(Proxy& proxy, const char* name, int32_t start, int32_t end, VornRecordsFn fn,
                   void* context) {
  // Checked before the range, so a NULL callback is refused whatever the range.
  if (fn == nullptr) return VORN_E_INVALID_ARGUMENT;
  if (int rc = CheckRangeQuery(name, start, end)) return rc;
  NumericBlocks blocks;
  // BatchSink refuses a record only when memory runs out, so any drop here means lost records
  // rather than a full caller array.
  BatchSink<NumericValue> sink;
  RawStep<NumericBlocks::Reading, NumericValue> raw(start, end, sink);
  // Set once fn returns non-zero and never reset, so every later packet is skipped without
  // decoding.
  bool stopped = false;
  const ExchangeOutcome outcome = RunHistoryExchange(
      proxy, Cmd::kGetHistRaw, RangeRequest{name, start, end}, [&](WireReader& body) {
        // Once the host stopped, the rest of the answer is
        // only read to its end, not decoded.
        if (stopped) return VORN_OK;
        // Emptying the batch before decoding keeps each fn call to this packet's records alone.
        sink.Clear();
        // RawStep drops records outside [start, end], so a packet can leave the batch empty.
        const int rc = blocks.Feed(body, [&](const auto& r) { raw.Feed(r); });
        if (rc != VORN_OK) return rc;
        // A packet with no record in range does not call fn at all.
        if (!sink.batch().empty()) {
          stopped =
              fn(context, sink.batch().data(), static_cast<uint32_t>(sink.batch().size())) != 0;
        }
        return VORN_OK;
      });
  // Once the host stopped, what the server says of the rest is not its
  // concern: only a failed connection is reported.
  if (stopped) return outcome.server_failure ? VORN_OK : outcome.failure;
  // Without a stop, an exchange failure takes precedence over drops and the capacity status.
  if (outcome.failure != VORN_OK) return outcome.failure;
  // A BatchSink drop can only come from memory running out, so it is reported as an internal error
  // rather than as a capacity error.
  if (sink.dropped() > 0) return VORN_E_INTERNAL;
  // A capacity status noted by the exchange is reported only after every batch was delivered and
  // nothing else failed.
  return outcome.capacity_status ? VORN_E_CAPACITY : VORN_OK;
}

int GetHistSnap(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                NumericValue* out, uint32_t capacity, uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<NumericValue>& sink) {
    return QueryHist(proxy, SampleStep::kSnap, {name, start, end, interval}, sink);
  });
}

int GetHistSnapRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                   NumericValue* out, uint32_t capacity, uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<NumericValue>& sink) {
    return QueryHist(proxy, SampleStep::kSnapRaw, {name, start, end, interval}, sink);
  });
}

int GetHistStat(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                StatisticsValue* out, uint32_t capacity, uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<StatisticsValue>& sink) {
    // kTimeFilling stamps carried extremes, carried averages and repeated records with the
    // interval's start.
    return QueryHistStat(proxy, StatFill::kTimeFilling, {name, start, end, interval}, sink);
  });
}

int GetHistStatNoFillTime(Proxy& proxy, const char* name, int32_t start, int32_t end,
                          int32_t interval, StatisticsValue* out, uint32_t capacity,
                          uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<StatisticsValue>& sink) {
    // kRealTime keeps the carried value's own time instead of the interval's start.
    return QueryHistStat(proxy, StatFill::kRealTime, {name, start, end, interval}, sink);
  });
}

// The count is int32_t here, unlike the numeric exports; IntoArray casts the sink's count to that
// type.
int GetStringHistRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, StringValue* out,
                     uint32_t capacity, int32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<StringValue>& sink) {
    return QueryStringHist(proxy, SampleStep::kRaw, {name, start, end}, sink);
  });
}

int GetStringHistSnap(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                      StringValue* out, uint32_t capacity, uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<StringValue>& sink) {
    return QueryStringHist(proxy, SampleStep::kSnap, {name, start, end, interval}, sink);
  });
}

int GetStringHistSnapRaw(Proxy& proxy, const char* name, int32_t start, int32_t end,
                         int32_t interval, StringValue* out, uint32_t capacity, int32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<StringValue>& sink) {
    return QueryStringHist(proxy, SampleStep::kSnapRaw, {name, start, end, interval}, sink);
  });
}

int GetImageHistRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, ImageValue* out,
                    uint32_t capacity, int32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<ImageValue>& sink) {
    return QueryImageHist(proxy, SampleStep::kRaw, {name, start, end}, sink);
  });
}

int GetImageHistSnap(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                     ImageValue* out, uint32_t capacity, uint32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<ImageValue>& sink) {
    return QueryImageHist(proxy, SampleStep::kSnap, {name, start, end, interval}, sink);
  });
}

int GetImageHistSnapRaw(Proxy& proxy, const char* name, int32_t start, int32_t end,
                        int32_t interval, ImageValue* out, uint32_t capacity, int32_t* count) {
  return IntoArray(out, capacity, count, [&](RecordSink<ImageValue>& sink) {
    return QueryImageHist(proxy, SampleStep::kSnapRaw, {name, start, end, interval}, sink);
  });
}

}  // namespace vorn
