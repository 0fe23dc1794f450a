// The history commands, answered from the point store (devserver/points.h).
//
//   0x43 GetHistRaw          name, i32 start, i32 end
//   0x62 GetHistSnap         name, i32 start, i32 end, i32 interval
//   0x44 GetHistMatrix       i32 time, then n names (n: header record count)
//   0x58 GetStringHist       name, i32 start, i32 end
//   0x79 GetImageHist        name, i32 start, i32 end
//   0x59 GetStringHistMatrix u32 time, then n names
//   0x7A GetImageHistMatrix  u32 time, then n names
//
// Selection. Times are the store's unsigned seconds; a negative start counts
// as 0 and a negative end selects nothing.
//   range commands (0x43, 0x58, 0x79): every stored value with
//       start <= time <= end, in time order;
//   0x62: the last value stamped before start (when there is one), then
//       every value with start <= time <= end; the interval is not used, the
//       client samples;
//   matrix commands: per name, in request order, the last value stamped at
//       or before the time; a name without such a value (or without a point
//       of the kind) gets a zero record (time 0, value 0 or no bytes,
//       status 0).
//
// Answers. Range commands answer one history block per packet (header
// record count = the block's records), as settings say
// (history_settings.h): numeric blocks of up to 1000 records, Basic Data or
// plain; string blocks of up to 100 and image blocks of up to 5 records,
// Snappy or plain. No value: one empty packet of status 0. Matrix commands
// answer their records as a list (split into packets like every list
// answer): 0x44 14-byte records (u32 time, f64 value, u16 status), 0x59 and
// 0x7A u32 time, u16 length, the bytes, u16 status.
//
// A body that does not parse exactly, an empty name or a range with
// start > end answers kStatusBadRequest.
#pragma once

#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

void RegisterHistoryHandlers(HandlerTable& table, Store& store);

}  // namespace vorn::dev
