// Last failure message of the Basic Data codec.
//
// Every failing tree build or block decode writes its message here. The text
// is kept per thread: decodes for different proxies run on different threads
// at the same time, and each caller must read back its own failure, not a
// neighbour's. Nothing in the library hands it to a host; tests and tools
// read it through CodecLastError().
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::codec {

// Failure codes of the codec. Every one is negative; a decode that succeeds
// returns its record count instead.
inline constexpr int32_t kCodecNoData = -1;             // null data or workspace
inline constexpr int32_t kCodecTreeOverflow = -101;     // a tree node beyond its 2L slots
inline constexpr int32_t kCodecShortPlainBlock = -202;  // plain block shorter than its records
inline constexpr int32_t kCodecCountTooHigh = -203;  // byte count or table leaf count out of range
inline constexpr int32_t kCodecTooManyRecords =
    -204;  // record count above the block or output limit
inline constexpr int32_t kCodecCountMismatch =
    -301;  // first weight above the record count, or tree too big
inline constexpr int32_t kCodecBadVersion = -302;       // format version other than 0 or 1
inline constexpr int32_t kCodecMantissaTooLong = -303;  // mantissa length above 23 (v0) or 52 (v1)
inline constexpr int32_t kCodecTimeSymbolTooHigh = -304;  // positive time symbol above 32

// Room for 249 characters and the terminating NUL; longer messages are cut.
inline constexpr size_t kCodecErrorSize = 250;

// The calling thread's last codec failure message ("" before the first one).
// The pointer stays valid for the life of the thread.
const char* CodecLastError();

// Formats a message into the calling thread's codec error text and returns
// `code`, so that a failure reads `return CodecFail(-203, "...", n);`.
int32_t CodecFail(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vorn::codec
