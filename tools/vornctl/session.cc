#include "session.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "VornProxyApi.h"
#include "choices.h"
#include "failure.h"

namespace vornctl {
namespace {

void StripLineEnd(std::string* text) {
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
}

std::string PasswordFromFile(const std::string& path) {
  std::ifstream in(path);
  std::string password;
  if (!in || !std::getline(in, password)) {
    throw UsageError("cannot read a password from " + path);
  }
  StripLineEnd(&password);
  return password;
}

// Reads a line from the terminal with echo off. Standard input may carry CSV
// data, so the prompt talks to /dev/tty itself.
std::string PasswordFromPrompt(const std::string& user) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    throw UsageError("no password for " + user +
                     ": set VORN_PASSWORD, use --password-file or run from a terminal");
  }
  std::string prompt = "password for " + user + ": ";
  (void)!write(fd, prompt.data(), prompt.size());
  termios saved{};
  const bool have_terminal = tcgetattr(fd, &saved) == 0;
  if (have_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::string password;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') password += c;
  if (have_terminal) tcsetattr(fd, TCSAFLUSH, &saved);
  (void)!write(fd, "\n", 1);
  close(fd);
  StripLineEnd(&password);
  return password;
}

// An option given on the command line beats the environment.
std::string Password(const Settings& s) {
  if (!s.password_file.empty()) return PasswordFromFile(s.password_file);
  if (const char* env = std::getenv("VORN_PASSWORD")) return env;
  return PasswordFromPrompt(s.user);
}

// The library's last message, kept so that a failed connect can say why;
// shown as it comes with --verbose.
std::string g_last_message;
bool g_verbose = false;

void KeepMessage(void*, const char* message) {
  g_last_message = message;
  if (g_verbose) std::fprintf(stderr, "vornctl: library: %s\n", message);
}

// What the library said about the failed connect, without its prefix.
std::string ConnectCause() {
  const std::string marker = " failed: ";
  const size_t at = g_last_message.find(marker);
  return at == std::string::npos ? g_last_message : g_last_message.substr(at + marker.size());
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
                 "read the password from the first line of this file (before VORN_PASSWORD; "
                 "without either, a terminal prompt)");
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
  app.add_flag("-v,--verbose", s->verbose, "show the library's messages on standard error");
}

Session::Session(const Settings& s) {
  g_verbose = s.verbose;
  VornSetLogHandler(&KeepMessage, nullptr);
  if (s.port < 0) throw UsageError("no server port: use --port or set VORN_PORT");
  Check(InitCommunicationKey(&key_, 0, "", 0), "making a communication key");
  g_last_message.clear();
  int32_t rc = ConnectToServer(key_, s.host.c_str(), static_cast<uint16_t>(s.port));
  if (rc != VORN_OK) {
    const std::string cause = ConnectCause();
    DisposeKey(key_);
    throw Failure(rc, "connecting to " + s.host + ":" + std::to_string(s.port), cause);
  }
  if (s.user.empty()) return;
  std::string password;
  try {
    password = Password(s);
  } catch (...) {
    DisposeKey(key_);
    throw;
  }
  rc = Login(key_, s.user.c_str(), password.c_str());
  password.assign(password.size(), '\0');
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
