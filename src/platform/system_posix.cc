// POSIX implementation of the remaining system services.
#ifndef _WIN32

#include <pthread.h>
#include <signal.h>

#include <csignal>

#include "platform/system.h"

namespace vorn::platform {

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::time_t UtcToTime(std::tm tm) { return timegm(&tm); }

const char* DefaultConfigDir() { return "/etc/vorn"; }

namespace {
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

// The stop signals are blocked in every thread (threads started later inherit
// the mask) and taken in the waiting thread with sigwait.
//
// A shell without job control starts a background command with SIGINT
// ignored, and an ignored signal is discarded rather than left for sigwait:
// the default action is put back first, so Ctrl-C or `kill -INT` stops a
// server started with `&` from a script too.
void PrepareForStopRequest() {
  std::signal(SIGINT, SIG_DFL);
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForStopRequest() {
  sigset_t set = StopSignals();
  int sig = 0;
  sigwait(&set, &sig);
}

}  // namespace vorn::platform

#endif  // _WIN32
