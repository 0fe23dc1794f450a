// The two ways a subcommand fails: the caller asked for something that cannot
// be done (exit 2), or the library or server refused (exit 1).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "VornProxyApi.h"

namespace vornctl {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The server's status for a point it does not know.
inline constexpr int32_t kNoSuchPoint = -10;

// A result code other than VORN_OK from the library, with what was tried and,
// where the code alone does not say it, the likely cause: the one given, else
// the library's own account of the failed call (made right after it, before
// any other call of the library clears it).
struct Failure : std::runtime_error {
  Failure(int32_t result, const std::string& what, std::string why = "")
      : std::runtime_error(what),
        code(result),
        cause(why.empty() ? std::string(VornLastErrorText()) : std::move(why)) {}
  int32_t code;
  std::string cause;
};

// Throws Failure for a result other than VORN_OK.
inline void Check(int32_t result, const std::string& what) {
  if (result != 0) throw Failure(result, what);
}

}  // namespace vornctl
