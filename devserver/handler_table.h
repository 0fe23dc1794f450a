// Command dispatch: one handler per command code. Each command family
// registers its handlers from one function (see handlers.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "devserver/reply.h"
#include "devserver/session.h"
#include "transport/packet.h"

namespace vorn::dev {

// A received request. The body stays valid for the handler's call only.
struct Request {
  PacketHeader header;
  const uint8_t* body = nullptr;
  size_t body_size = 0;

  WireReader reader() const { return WireReader(body, body_size); }
};

// Handles one request. Runs on the connection's thread; shared data lives in
// the Store, per-connection data in the Session. For requests that expect no
// answer (the streamed writes) the reply is built and thrown away.
using Handler = std::function<void(Session&, const Request&, Reply&)>;

class HandlerTable {
 public:
  // Sets the handler of a command code, replacing an earlier one. Register
  // before the server starts: the table is read without a lock while it runs.
  void Register(Cmd command, Handler handler);
  void Register(uint8_t code, Handler handler);
  // The handler of a code, or nullptr when it has none.
  const Handler* Find(uint8_t code) const;

 private:
  std::array<Handler, 256> handlers_;
};

}  // namespace vorn::dev
