// The devserver's control channel: a line protocol on a second TCP port,
// always on the loopback address 127.0.0.1 (whatever --host says), so that a
// test suite in any language can drive the test hooks of a running
// vorn-devserver. Each line a client sends is one command of
// devserver/control_commands.h, answered by one line; "quit" answers "ok" and
// closes the connection. A line longer than kMaxLine bytes answers
// "error line too long" and closes the connection. Several clients may be
// connected at once, each served by its own thread.
//
// Stop() (also run by the destructor) closes the listening socket and every
// control connection, ends waits in progress and joins every thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "devserver/connection_threads.h"
#include "devserver/dev_server.h"
#include "platform/net.h"

namespace vorn::dev {

class ControlChannel {
 public:
  static constexpr size_t kMaxLine = 4096;

  // The server must outlive the channel.
  explicit ControlChannel(DevServer& server);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). False, with a message
  // in *error, when that fails. A channel starts once.
  bool Start(uint16_t port, std::string* error);
  void Stop();
  uint16_t port() const { return threads_.port(); }

 private:
  using Connection = ConnectionThreads::Connection;

  void Serve(Connection& client);

  DevServer& server_;
  // Last: its threads use the server, and it joins them first.
  ConnectionThreads threads_;
};

}  // namespace vorn::dev
