#include "global/cursor_queries.h"

#include <memory>
#include <utility>

#include "global/global_connection.h"
#include "history/history_queries.h"
#include "history/history_sink.h"
#include "transport/keyed_calls.h"

namespace vorn::global {
namespace {

// Mode 0 over a single second is a snapshot at that second.
bool IsSingleSecond(const CursorQuery& q) { return q.mode == 0 && q.start == q.end; }

HistQuery HistQueryOf(const CursorQuery& q) {
  return {q.name, q.start, q.end, IsSingleSecond(q) ? 1 : q.interval};
}

// The sampling of a value-record mode: raw, or the snapshot of mode 2 (with
// filling for GetHist and GetHistVal, without for the Delphi openers).
SampleStep StepOf(const CursorQuery& q) {
  if (IsSingleSecond(q))
    return q.kind == CursorKind::kDelphiImage ? SampleStep::kSnapRaw : SampleStep::kSnap;
  if (q.mode == 0) return SampleStep::kRaw;
  const bool filling = q.kind == CursorKind::kGetHist || q.kind == CursorKind::kGetHistVal;
  return filling ? SampleStep::kSnap : SampleStep::kSnapRaw;
}

}  // namespace

int RunNumericQuery(const CursorQuery& q, NumericResult* out) {
  return Forward(PrimaryKey(), [&](Proxy& proxy) {
    if (q.mode == 0 || q.mode == 2) {
      GrowingSink<NumericValue> sink(q.capacity);
      int rc = QueryHist(proxy, StepOf(q), HistQueryOf(q), sink);
      out->values = std::move(sink.records());
      return rc;
    }
    GrowingSink<StatisticsValue> sink(q.capacity);
    int rc = QueryHistStat(proxy, StatFill::kTimeFilling, HistQueryOf(q), sink);
    out->statistics = std::move(sink.records());
    return rc;
  });
}

int RunImageQuery(const CursorQuery& q, std::vector<ImageValue>* out) {
  return Forward(PrimaryKey(), [&](Proxy& proxy) {
    GrowingSink<ImageValue> sink(q.capacity);
    int rc = QueryImageHist(proxy, StepOf(q), HistQueryOf(q), sink);
    *out = std::move(sink.records());
    return rc;
  });
}

}  // namespace vorn::global
