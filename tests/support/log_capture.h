// The library's messages while the object lives (VornSetLogHandler).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "VornProxyApi.h"

namespace vorn::testing {

class LogCapture {
 public:
  // This object is handed to the library as the context passed back to Add; the destructor
  // registers a null handler.
  LogCapture() { VornSetLogHandler(&LogCapture::Add, this); }
  ~LogCapture() { VornSetLogHandler(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Has(const std::string& part) { return Count(part) > 0; }
  // The messages that contain `part`.
  size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    // Counts messages, not occurrences: a message containing part twice adds 1.
    for (const std::string& m : messages_) n += m.find(part) != std::string::npos;
    return n;
  }

 private:
  static void VORN_CALL Add(void* self, const char* message) {
    auto* capture = static_cast<LogCapture*>(self);
    // Add and Count share mu_, so no message is appended while Count is scanning.
    std::lock_guard<std::mutex> lock(capture->mu_);
    capture->messages_.push_back(message);
  }
  std::mutex mu_;
  std::vector<std::string> messages_;
};

}  // namespace vorn::testing
