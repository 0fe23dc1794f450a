#include "session.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <string>

#include "VornProxyApi.h"
#include "failure.h"
#include "password.h"
#include "shown_text.h"

namespace vornctl {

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
                 "bytes (VORN_PASSWORD, when set, comes first; else a terminal prompt)");
  const std::map<std::string, Format> formats{{"csv", Format::kCsv}, {"json", Format::kJson}};
  app.add_option("--format", s->format, "output: csv or json (one object a line)")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case).description(""))
      ->type_name("csv|json");
  const std::map<std::string, TimeStyle> times{{"iso", TimeStyle::kIso},
                                               {"seconds", TimeStyle::kSeconds}};
  app.add_option("--times", s->times, "times in output: iso (UTC) or seconds")
      ->transform(CLI::CheckedTransformer(times, CLI::ignore_case).description(""))
      ->type_name("iso|seconds");
  app.add_flag("-v,--verbose", s->verbose, "show the library's messages on standard error");
}

static void ToStandardError(void*, const char* message) {
  std::fprintf(stderr, "vornctl: library: %s\n", Escaped(message).c_str());
}

Session::Session(const Settings& s) {
  if (s.verbose) VornSetLogHandler(&ToStandardError, nullptr);
  if (s.port < 0) throw UsageError("no server port: use --port or set VORN_PORT");
  Check(InitCommunicationKey(&key_, 0, "", 0), "making a communication key");
  int32_t rc = ConnectToServer(key_, s.host.c_str(), static_cast<uint16_t>(s.port));
  if (rc != VORN_OK) {
    DisposeKey(key_);
    throw Failure(rc, "connecting to " + s.host + ":" + std::to_string(s.port));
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
    throw Failure(rc, "logging in as " + s.user);
  }
}

Session::~Session() { DisposeKey(key_); }

}  // namespace vornctl
