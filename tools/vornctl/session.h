// The connection options every server subcommand shares, and a connected,
// logged-in communication key for the length of one subcommand.
#pragma once

#include <cstdint>
#include <string>

#include "output.h"

namespace CLI {
class App;
}

namespace vornctl {

struct Settings {
  std::string host = "127.0.0.1";
  int port = -1;  // from --port or VORN_PORT; required
  std::string user;
  std::string password_file;
  bool verbose = false;
  double timeout = 10;  // seconds a connect or an answer may take; 0: the library's defaults
  Format format = Format::kCsv;
  TimeStyle times = TimeStyle::kIso;
};

// Adds --host, --port, --user, --password-file, --timeout, --format, --times
// and --verbose to the top-level command; subcommands inherit them.
void AddSettings(CLI::App& app, Settings* settings);

class Session {
 public:
  // Connects and, when a user is named, logs in. The password comes from
  // --password-file, VORN_PASSWORD, or a prompt on the terminal; it is never
  // an argument, which other users could read from the process list.
  explicit Session(const Settings& settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  uint32_t key() const { return key_; }

 private:
  uint32_t key_ = 0;
};

}  // namespace vornctl
