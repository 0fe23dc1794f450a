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
  std::vsnprintf(last_error, sizeof last_error, format, args);
  va_end(args);
  return code;
}

}  // namespace vorn::codec
