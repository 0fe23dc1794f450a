// The per-thread failure note and the VornLastErrorText export.
#include "base/call_note.h"

#include <cstdarg>
#include <cstdio>

#include "VornProxyApi.h"
#include "base/log.h"

namespace vorn {
namespace {

// Plain arrays and counters: nothing to destroy when a thread ends or the
// library is unloaded while a thread still runs.
thread_local char t_note[512];
thread_local int t_depth = 0;

void SetNote(const char* format, va_list args) {
  std::vsnprintf(t_note, sizeof t_note, format, args);
}

}  // namespace

CallScope::CallScope() {
  if (t_depth++ == 0) t_note[0] = '\0';
}

CallScope::~CallScope() { --t_depth; }

void NoteFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SetNote(format, args);
  va_end(args);
}

void ReportFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SetNote(format, args);
  va_end(args);
  LogDetail("VornProxyApi: %s\n", t_note);
}

const char* CallNote() { return t_note; }

}  // namespace vorn

extern "C" VORN_API const char* VORN_CALL VornLastErrorText(void) { return vorn::CallNote(); }
