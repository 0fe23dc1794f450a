/*
 * Keeps the calling thread's last codec failure message in one fixed buffer. CodecFail formats
 * into that buffer and returns the code it was given, and CodecLastError hands out a pointer to
 * the same buffer. The static_asserts tie each codec code to the public header's code of the same
 * meaning.
 */
#include "history/codec/codec_error.h"

#include <cstdarg>
#include <cstdio>

namespace vorn::codec {
namespace {
thread_local char last_error[kCodecErrorSize];
}  // namespace

const char* CodecLastError() { return last_error; }

int32_t CodecFail(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The text is cut at 249 characters. An argument that points into last_error must be copied out
  // first, since the formatter writes over it.
  std::vsnprintf(last_error, sizeof last_error, format, args);
  va_end(args);
  return code;
}

}  // namespace vorn::codec

// The public header names the same codes for hosts.
#include "VornProxyApi.h"
// The build stops if a codec code and its public counterpart ever differ.
static_assert(vorn::codec::kCodecNoData == VORN_E_BD_NO_INPUT);
static_assert(vorn::codec::kCodecTreeOverflow == VORN_E_BD_TREE_OVERFLOW);
static_assert(vorn::codec::kCodecShortPlainBlock == VORN_E_BD_SHORT_PLAIN);
static_assert(vorn::codec::kCodecCountTooHigh == VORN_E_BD_TOO_LARGE);
static_assert(vorn::codec::kCodecTooManyRecords == VORN_E_BD_TOO_MANY_RECORDS);
static_assert(vorn::codec::kCodecCountMismatch == VORN_E_BD_COUNT_MISMATCH);
static_assert(vorn::codec::kCodecBadVersion == VORN_E_BD_BAD_VERSION);
static_assert(vorn::codec::kCodecMantissaTooLong == VORN_E_BD_MANTISSA_TOO_LONG);
static_assert(vorn::codec::kCodecTimeSymbolTooHigh == VORN_E_BD_TIME_SYMBOL_TOO_HIGH);
