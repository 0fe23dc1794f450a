// History cursors: one history query on the primary server whose whole
// result the library keeps, handed out one record per call.
//
//   mode  query                            capacity (records)              delivered
//   0     raw (snapshot, interval 1, when  (end - start) + 100             value record
//         start equals end)
//   2     snapshots every interval         (end - start) / interval + 100  value record
//   1     statistics per interval          as mode 2                       average
//   3     statistics per interval          as mode 2                       minimum
//   4     statistics per interval          as mode 2                       maximum
//
// Differences are signed 32-bit, divisions truncate toward zero. Interval 0
// in modes 1 to 4 and a capacity of zero or less are refused with
// VORN_E_INVALID_ARGUMENT before anything is sent. A cursor's memory grows
// with the records the query delivers, up to the capacity, instead of being
// reserved up front.
//
// The cursor lock guards the registry (both maps and the handle counter,
// shared by numeric and image cursors; handles from 1, never reused, given
// in the order the openings finish). An opening runs its query without the
// lock and holds it only to insert the finished cursor, so a slow query
// never holds up the reads of other cursors or other openings. Cursors are held by shared
// references and each has its own lock for its position, so a cursor read by two threads at once is
// never freed under either: removal takes it out of the registry, and the memory goes with the last
// reference.
#pragma once

#include <cstdint>

namespace vorn::global {

// A mode the opening function does not serve.
inline constexpr int kUnservedMode = -3;
// DelphiGetNextHistUTC, DelphiGetNextImageHistUTC: no record left.
inline constexpr int kCursorEnd = 10;
inline constexpr int kCursorExtraRecords = 100;

// Which function opens a cursor: they differ in the name taken and the
// query of mode 2 (and images).
enum class CursorKind {
  kGetHist,      // full name, resolved; mode 2 snapshots with filling
  kGetHistVal,   // server name
  kDelphi,       // server name; mode 2 snapshots without filling
  kDelphiImage,  // server name; image history, modes 0 and 2
};

int OpenCursor(CursorKind kind, const char* name, uint32_t start, uint32_t end, int32_t interval,
               uint32_t mode, uint32_t* handle);

int GetNextHistUTC(uint32_t handle, double* value, uint32_t* time);
int DelphiGetNextHistUTC(uint32_t handle, double* value, uint32_t* time, uint16_t* status);
int DelphiGetNextImageHistUTC(uint32_t handle, uint8_t* data, uint32_t* time, uint16_t* status);

}  // namespace vorn::global
