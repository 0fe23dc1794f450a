// The value writes: numeric, string and image values into the point store
// (devserver/points.h).
//
//   0x36 SendMultiPoint, 0x80 InitMultiPoint   n x (name, u32 time, f64, u16 status)
//   0x37 SendSinglePoint                       name, n x (u32 time, f64, u16 status)
//   0x45 UpdatePointData                       as 0x37; answered with a status
//   0x52 SendMultiStringPoint                  n x (name, u32 time, text, u16 status)
//   0x53 SendSingleStringPoint, 0x5A Update…   name, n x (u32 time, text, u16 status)
//   0x73 SendMultiImagePoint                   n x (name, u32 time, 10000 bytes, u16 status)
//   0x74 SendSingleImagePoint, 0x7B Update…    name, n x (u32 time, 10000 bytes, u16 status)
//   0x60 DeletePointData                       name, u32 start, u32 end; answered
// (n is the header's record count; names and texts are wire strings.)
//
// Send and Init writes add their values (AddValue); the three Update writes
// replace the values of the same time (UpsertValue). A write to an unknown
// name creates the point. A body that does not parse exactly (short, longer
// than its n records, or an empty name) stores nothing and is counted in
// StoreData::rejected_value_writes; 0x45 also answers kStatusBadRequest.
//
// DeletePointData removes the history values with start <= time <= end and
// answers 0; kStatusNoSuchPoint for a name without a numeric point,
// kStatusBadTimeRange when start > end, kStatusBadRequest for a bad body.
#pragma once

#include "devserver/counters.h"
#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

// A streamed write refused by the store's bound has no answer to say so: it
// is counted in `counters` (StreamedWritesRefused) instead.
void RegisterValueHandlers(HandlerTable& table, Store& store, Counters& counters);

}  // namespace vorn::dev
