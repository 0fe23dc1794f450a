// History queries: the operations behind the 14 history exports, and the
// same queries for callers that bring their own sink (the global API's
// cursors and time-text queries).
//
// Single-point queries run the common frame (history_exchange.h) with one
// of the client-side steps (history_steps.h) and store into a RecordSink
// (history_sink.h): an ArraySink over the caller's array, or a GrowingSink
// that grows up to a limit.
//
//   GrowingSink<NumericValue> sink(limit);
//   int rc = QueryHist(proxy, SampleStep::kSnap, {name, start, end, interval}, sink);
//   // rc as the export would return it; sink.records() holds what was stored
//
// Every query takes the proxy mutex for its whole exchange (so never call
// one while holding it) and returns the export's result codes, as the public
// header lists them above GetHistRaw; the string and image expansion codes
// are payload_blocks.h's.
// docs/history.md describes the steps and these choices in full.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"
#include "history/history_sink.h"
#include "history/history_steps.h"
#include "transport/proxy.h"

namespace vorn {

// What a single-point query reports per sample.
enum class SampleStep {
  kRaw,      // every stored value in [start, end]; the interval is not used
  kSnap,     // the value that holds at each sample time
  kSnapRaw,  // the values stamped exactly on a sample time
};

struct HistQuery {
  const char* name;
  int32_t start;
  int32_t end;
  int32_t interval = 0;  // below 1: end - start + 1
};

// Numeric history: kRaw sends 0x43, kSnap and kSnapRaw send 0x62.
int QueryHist(Proxy& proxy, SampleStep step, const HistQuery& q, RecordSink<NumericValue>& sink);
// Statistics per interval, computed here from the 0x43 reply.
int QueryHistStat(Proxy& proxy, StatFill fill, const HistQuery& q,
                  RecordSink<StatisticsValue>& sink);
// String (0x58) and image (0x79) history: every step sends the raw command
// and samples here.
int QueryStringHist(Proxy& proxy, SampleStep step, const HistQuery& q,
                    RecordSink<StringValue>& sink);
int QueryImageHist(Proxy& proxy, SampleStep step, const HistQuery& q, RecordSink<ImageValue>& sink);

// The operations of the exports: the caller's array, its capacity and count
// (set to 0 first, then to the records stored).
int GetHistRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, NumericValue* out,
               uint32_t capacity, uint32_t* count);
int GetHistSnap(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                NumericValue* out, uint32_t capacity, uint32_t* count);
int GetHistSnapRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                   NumericValue* out, uint32_t capacity, uint32_t* count);
int GetHistStat(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                StatisticsValue* out, uint32_t capacity, uint32_t* count);
int GetHistStatNoFillTime(Proxy& proxy, const char* name, int32_t start, int32_t end,
                          int32_t interval, StatisticsValue* out, uint32_t capacity,
                          uint32_t* count);
int GetStringHistRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, StringValue* out,
                     uint32_t capacity, int32_t* count);
int GetStringHistSnap(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                      StringValue* out, uint32_t capacity, uint32_t* count);
int GetStringHistSnapRaw(Proxy& proxy, const char* name, int32_t start, int32_t end,
                         int32_t interval, StringValue* out, uint32_t capacity, int32_t* count);
int GetImageHistRaw(Proxy& proxy, const char* name, int32_t start, int32_t end, ImageValue* out,
                    uint32_t capacity, int32_t* count);
int GetImageHistSnap(Proxy& proxy, const char* name, int32_t start, int32_t end, int32_t interval,
                     ImageValue* out, uint32_t capacity, uint32_t* count);
int GetImageHistSnapRaw(Proxy& proxy, const char* name, int32_t start, int32_t end,
                        int32_t interval, ImageValue* out, uint32_t capacity, int32_t* count);

// Every stored value in [start, end] through one 0x43 request, handed to
// fn(context, records, count) after each reply packet; a non-zero return of
// fn stops the delivery while the rest of the answer is read. A NULL fn is
// refused with -1007.
int GetHistRawEach(Proxy& proxy, const char* name, int32_t start, int32_t end, VornRecordsFn fn,
                   void* context);

// Matrix queries: the value of each named point at one time, record i for
// names[i], in batches of 118 (numeric), 100 (string) or 2 (image) names.
// A name count of 0 returns 0 at once; a negative one -1007. The numeric
// array is zeroed first (its records stay zero where a reply has none); the
// string and image arrays are written only where a reply has a record. A
// reply with more records than its batch has names, or records that run
// past their packet body, gives -1008; nothing is written past out[count-1].
int GetHistMatrix(Proxy& proxy, const char* const* names, int32_t time, NumericValue* out,
                  int32_t name_count);
int GetStringHistMatrix(Proxy& proxy, const char* const* names, uint32_t time, StringValue* out,
                        int32_t name_count);
int GetImageHistMatrix(Proxy& proxy, const char* const* names, uint32_t time, ImageValue* out,
                       int32_t name_count);

}  // namespace vorn
