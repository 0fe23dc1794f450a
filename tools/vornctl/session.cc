#include "session.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "VornProxyApi.h"
#include "choices.h"
#include "failure.h"
#include "password.h"
#include "shown_text.h"

namespace vornctl {
namespace {

// The library's messages, shown as they come with --verbose.
bool g_verbose = false;

void ShowMessage(void*, const char* message) {
  if (g_verbose) std::fprintf(stderr, "vornctl: library: %s\n", Escaped(message).c_str());
}

// Why the connect just made failed, without the library's "connect to
// HOST:PORT failed: " that the command's own message says already.
std::string ConnectCause() {
  const std::string account = VornLastErrorText();
  const std::string marker = " failed: ";
  const size_t at = account.find(marker);
  return at == std::string::npos ? account : account.substr(at + marker.size());
}

}  // namespace

void AddSettings(CLI::App& app, Settings* s) {
  app.add_option("--host", s->host, "server host name or address")
      ->envname("VORN_HOST")
      ->capture_default_str();
  app.add_option("--port", s->port, "server TCP port")
      ->envname("VORN_PORT")
      ->check(CLI::Range(1, 65535));
  app.add_option("--user", s->user, "log in as this user (none: no login)")->envname("VORN_USER");
  app.add_option("--password-file", s->password_file,
                 "read the password from the first line of this regular file, at most 4096 "
                 "bytes (before VORN_PASSWORD; without either, a terminal prompt)");
  // A password in an argument can be read by every user from the process
  // list: the option exists only to say how to give one instead.
  app.add_option_function<std::string>(
         "--password",
         [](const std::string&) {
           throw UsageError(
               "a password is never taken from an argument (other users can read it in the "
               "process list): set VORN_PASSWORD, use --password-file FILE, or answer the "
               "prompt on the terminal");
         },
         "not taken: see --password-file")
      ->type_name("");
  const std::map<std::string, Format> formats{{"csv", Format::kCsv}, {"json", Format::kJson}};
  app.add_option("--format", s->format, "output: csv or json (one object a line)")
      ->transform(Choices(formats, "csv or json"))
      ->type_name("csv|json");
  const std::map<std::string, TimeStyle> times{{"iso", TimeStyle::kIso},
                                               {"seconds", TimeStyle::kSeconds}};
  app.add_option("--times", s->times, "times in output: iso (UTC) or seconds")
      ->transform(Choices(times, "iso or seconds"))
      ->type_name("iso|seconds");
  app.add_option("--timeout", s->timeout,
                 "seconds a connect, and a wait for the server's answer, may take before the "
                 "command fails (0: the library's own bounds, minutes)")
      ->envname("VORN_TIMEOUT")
      ->check(CLI::Range(0.0, 86400.0))
      ->capture_default_str();
  app.add_flag("-v,--verbose", s->verbose, "show the library's messages on standard error");
}

Session::Session(const Settings& s) {
  g_verbose = s.verbose;
  VornSetLogHandler(&ShowMessage, nullptr);
  if (s.port < 0) throw UsageError("no server port: use --port or set VORN_PORT");
  Check(InitCommunicationKey(&key_, 0, "", 0), "making a communication key");
  // Below a millisecond would mean "the default": the shortest bound is 1 ms.
  const int32_t bound_ms =
      s.timeout > 0 ? std::max<int32_t>(1, static_cast<int32_t>(s.timeout * 1000)) : 0;
  Check(VornSetTimeouts(key_, bound_ms, bound_ms), "setting the timeouts");
  int32_t rc = ConnectToServer(key_, s.host.c_str(), static_cast<uint16_t>(s.port));
  if (rc != VORN_OK) {
    const std::string cause = ConnectCause();
    DisposeKey(key_);
    throw Failure(rc, "connecting to " + s.host + ":" + std::to_string(s.port), cause);
  }
  if (s.user.empty()) return;
  Password password;
  try {
    password.Read(s);
  } catch (...) {
    DisposeKey(key_);
    throw;
  }
  rc = Login(key_, s.user.c_str(), password.c_str());
  if (rc != VORN_OK) {
    DisposeKey(key_);
    // -1 is also the history decoder's "no data"; after Login it is the
    // server refusing the login.
    throw Failure(rc, "logging in as " + s.user + " on " + s.host + ":" + std::to_string(s.port),
                  rc == -1 ? "login refused: unknown user or wrong password" : "");
  }
}

Session::~Session() { DisposeKey(key_); }

}  // namespace vornctl
