// Per-connection state, owned by the connection's thread and handed to every
// handler of that connection. No lock: only that thread touches it.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::dev {

struct Session {
  uint64_t id = 0;         // connection number, from 1 in accept order
  std::string user;        // the user of the last successful Login, else empty
  bool logged_in = false;  // a failed Login clears it again
  // Per-connection state of later command families goes here.
};

}  // namespace vorn::dev
