// The password of --user: from VORN_PASSWORD, --password-file or a prompt on
// the terminal, held in one fixed buffer that is wiped when it goes.
#pragma once

#include <cstddef>
#include <string>

namespace vornctl {

struct Settings;

// A password of at most kMaxBytes bytes, NUL-terminated; its bytes are
// overwritten by the destructor. Not copyable, so no second copy is left.
class Password {
 public:
  static constexpr size_t kMaxBytes = 4096;

  Password() = default;
  ~Password();
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;

  const char* c_str() const { return bytes_; }

  // Reads it as the settings say (--password-file first, then VORN_PASSWORD,
  // else the terminal). Throws UsageError when there is none to be had.
  void Read(const Settings& s);

 private:
  void FromEnvironment(const char* value);
  void FromFile(const std::string& path);
  void FromPrompt(const std::string& user);
  // Keeps the first line of the first n bytes, without '\r' at its end;
  // false when it has no end within kMaxBytes.
  bool KeepFirstLine(size_t n);

  char bytes_[kMaxBytes + 2] = {};
};

}  // namespace vornctl
