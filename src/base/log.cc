// Message routing and the VornSetLogHandler export.
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "VornProxyApi.h"
#include "platform/net.h"

namespace vorn {
namespace {

enum class Sink { kStdout, kStderr, kOff, kHandler };

struct LogState {
  // Shared while a message is delivered, exclusive while the destination
  // changes: once VornSetLogHandler returns, the old handler is not running.
  std::shared_mutex mu;
  Sink sink = Sink::kStdout;
  VornLogHandler handler = nullptr;
  void* context = nullptr;
};

Sink SinkFromEnvironment() {
  const char* value = std::getenv("VORN_LOG");
  if (value == nullptr) return Sink::kStdout;
  if (std::strcmp(value, "off") == 0) return Sink::kOff;
  if (std::strcmp(value, "stderr") == 0) return Sink::kStderr;
  return Sink::kStdout;
}

LogState& State() {
  // Never destroyed: messages may still come from threads during exit.
  static LogState* state = [] {
    auto* s = new LogState;
    s->sink = SinkFromEnvironment();
    return s;
  }();
  return *state;
}

// Reads VORN_LOG when the library is loaded, before any host call, and takes
// the socket library's start message (printed where one is started: Windows)
// into the same routing.
[[maybe_unused]] const bool kReadAtLoad =
    (State(), platform::SetMessageSink([](const char* text) { LogMessage("%s", text); }), true);

void Print(std::FILE* stream, const char* text) {
  std::fputs(text, stream);
  std::fflush(stream);
}

void CallHandler(const LogState& s, char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  text[n] = '\0';
  s.handler(s.context, text);
}

}  // namespace

namespace {

void Deliver(bool detail, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);

  LogState& s = State();
  std::shared_lock<std::shared_mutex> lock(s.mu);
  switch (s.sink) {
    case Sink::kStdout:
      // Standard output carries exactly the messages hosts have always
      // seen there; the details are for hosts that asked for messages.
      if (!detail) Print(stdout, text);
      break;
    case Sink::kStderr:
      Print(stderr, text);
      break;
    case Sink::kHandler:
      CallHandler(s, text);
      break;
    case Sink::kOff:
      break;
  }
}

}  // namespace

void LogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Deliver(false, format, args);
  va_end(args);
}

void LogDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Deliver(true, format, args);
  va_end(args);
}

}  // namespace vorn

extern "C" VORN_API void VORN_CALL VornSetLogHandler(VornLogHandler handler, void* context) {
  vorn::LogState& s = vorn::State();
  std::unique_lock<std::shared_mutex> lock(s.mu);
  s.handler = handler;
  s.context = context;
  s.sink = handler != nullptr ? vorn::Sink::kHandler : vorn::Sink::kOff;
}
