#include "password.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "failure.h"
#include "session.h"
#include "shown_text.h"

namespace vornctl {
namespace {

// Writes that the compiler may not leave out because the bytes are dead.
void Wipe(char* p, size_t n) {
  volatile char* v = p;
  while (n-- > 0) *v++ = 0;
}

}  // namespace

Password::~Password() { Wipe(bytes_, sizeof bytes_); }

// An option given on the command line beats the environment.
void Password::Read(const Settings& s) {
  if (!s.password_file.empty()) {
    FromFile(s.password_file);
  } else if (const char* env = std::getenv("VORN_PASSWORD")) {
    FromEnvironment(env);
  } else {
    FromPrompt(s.user);
  }
}

bool Password::KeepFirstLine(size_t n) {
  const char* end = static_cast<const char*>(std::memchr(bytes_, '\n', n));
  size_t length = end ? static_cast<size_t>(end - bytes_) : n;
  if (!end && n > kMaxBytes) return false;
  while (length > 0 && bytes_[length - 1] == '\r') --length;
  Wipe(bytes_ + length, sizeof bytes_ - length);
  return true;
}

void Password::FromEnvironment(const char* value) {
  const size_t n = std::strlen(value);
  if (n > kMaxBytes) {
    throw UsageError("VORN_PASSWORD is longer than " + std::to_string(kMaxBytes) + " bytes");
  }
  std::memcpy(bytes_, value, n);  // whole, as it was set
}

// The file is opened without waiting (a pipe has no writer to wait for) and
// must be a regular file: a pipe, a device such as /dev/zero or a directory
// is refused. Links are followed (secrets are often mounted as links).
void Password::FromFile(const std::string& path) {
  // One byte past the longest password tells a longer first line.
  const SecretFile file = ReadSecretFile(path, bytes_, kMaxBytes + 1);
  if (file.status == SecretFile::Status::kCannotOpen) {
    throw UsageError("cannot read a password from " + Quoted(path) + ": " + file.error);
  }
  if (file.status == SecretFile::Status::kNotRegular) {
    throw UsageError("the password file " + Quoted(path) + " is not a regular file");
  }
  if (file.others_can_read) {
    std::fprintf(stderr, "vornctl: warning: other users can read the password file %s\n",
                 Quoted(path).c_str());
  }
  const long n = file.bytes;
  if (n <= 0 || !KeepFirstLine(static_cast<size_t>(n))) {
    Wipe(bytes_, sizeof bytes_);
    throw UsageError(
        "cannot read a password from " + Quoted(path) +
        (n <= 0 ? "" : ": its first line is longer than " + std::to_string(kMaxBytes) + " bytes"));
  }
}

// Asks on the terminal with echo off; bytes past the longest password are
// read and dropped, up to the line end.
void Password::FromPrompt(const std::string& user) {
  const long n =
      ReadLineFromTerminal("password for " + Escaped(user) + ": ", bytes_, kMaxBytes + 1);
  if (n < 0) {
    throw UsageError("no password for " + Quoted(user) +
                     ": set VORN_PASSWORD, use --password-file or run from a terminal");
  }
  if (!KeepFirstLine(static_cast<size_t>(n))) {
    Wipe(bytes_, sizeof bytes_);
    throw UsageError("the password is longer than " + std::to_string(kMaxBytes) + " bytes");
  }
}

}  // namespace vornctl
