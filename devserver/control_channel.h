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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devserver/dev_server.h"
#include "platform/net.h"

namespace vorn::dev {

class ControlChannel {
 public:
  static constexpr size_t kMaxLine = 4096;

  // The server must outlive the channel.
  explicit ControlChannel(DevServer& server) : server_(server) {}
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). False, with a message
  // in *error, when that fails. A channel starts once.
  bool Start(uint16_t port, std::string* error);
  void Stop();
  uint16_t port() const { return listener_.port(); }

 private:
  struct Client {
    platform::SocketHandle socket = platform::kInvalidSocket;
    // Wakes the client's thread at stop: a shutdown alone does not end a
    // receive that is already waiting on Windows.
    platform::Waker wake;
    std::atomic<bool> done{false};
    std::thread thread;
  };

  void AcceptLoop();
  void Serve(Client& client);
  void ReapFinishedLocked();

  DevServer& server_;
  platform::Listener listener_;
  platform::Waker wake_;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};
  std::mutex lifecycle_mu_;  // serialises Start and Stop
  bool started_ = false;     // guarded by lifecycle_mu_

  std::mutex clients_mu_;
  std::list<std::unique_ptr<Client>> clients_;  // guarded by clients_mu_
};

}  // namespace vorn::dev
