// The accepting side of a TCP server: a listening socket, its accept thread
// and one thread per accepted connection. The devserver's packet port and its
// control channel are each one of these.
//
// A connection's socket stays open until its thread is joined, so a drop (a
// hook or Stop shutting it down from another thread) never shuts a reused
// handle down. Finished threads are joined whenever a connection is accepted,
// so a long-running server does not pile them up. A connection beyond
// max_connections is closed as soon as it is accepted, and so is one whose
// thread cannot be started: the others go on. Stop ends the accept thread,
// closes the listener, drops every connection and joins every thread; nothing
// outlives the object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net.h"

namespace vorn::dev {

class ConnectionThreads {
 public:
  struct Connection {
    uint64_t id = 0;  // 1, 2, ... in the order of acceptance
    platform::SocketHandle socket = platform::kInvalidSocket;
    std::atomic<bool> dropped{false};  // a hook or Stop closed it
    // Wakes the connection's thread when it is dropped: a shutdown alone
    // does not end a receive that is already waiting on Windows.
    platform::Waker wake;
    std::atomic<bool> done{false};  // its thread has finished
    std::thread thread;
  };

  struct Hooks {
    // Serves one connection on its own thread; the socket is shut down when
    // it returns.
    std::function<void(Connection&)> serve;
    size_t max_connections = std::numeric_limits<size_t>::max();
    // Optional: a connection was admitted (before its thread starts), its
    // thread has finished, or one was closed unserved.
    std::function<void()> opened, closed, refused;
  };

  // `what` names the server in messages ("the control channel").
  ConnectionThreads(std::string what, Hooks hooks)
      : what_(std::move(what)), hooks_(std::move(hooks)) {}
  ~ConnectionThreads() { Stop(); }
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // Listens on host:port (port 0 picks a free one) and starts accepting.
  // False, with a message in *error, when that fails. Starts once.
  bool Start(const std::string& host, uint16_t port, std::string* error);
  // Stops accepting and closes the listener; the connections go on.
  void StopAccepting();
  // StopAccepting, then drops every connection and joins every thread.
  void Stop();
  // Drops every connection that is still served; the server goes on.
  void DropAll();

  // Set once stopping has begun; serving threads end when they see it.
  const std::atomic<bool>& stopping() const { return stopping_; }
  uint16_t port() const { return listener_.port(); }
  // The next `count` connections find no thread to serve them.
  void FailThreadStarts(uint32_t count) { failing_thread_starts_ = count; }

 private:
  // Marks a connection dropped, shuts its socket down and wakes its thread.
  static void Drop(Connection& c);
  void AcceptLoop();
  void Admit(platform::SocketHandle socket);
  void ReapFinishedLocked();

  const std::string what_;
  const Hooks hooks_;
  platform::Listener listener_;
  platform::Waker wake_;
  std::thread accept_thread_;
  std::atomic<uint32_t> failing_thread_starts_{0};
  std::atomic<bool> stopping_{false};
  std::mutex lifecycle_mu_;  // serialises Start and the stops
  bool started_ = false;     // guarded by lifecycle_mu_; accepting while accept_thread_ runs

  std::mutex conns_mu_;
  std::list<std::unique_ptr<Connection>> conns_;  // guarded by conns_mu_
  uint64_t next_id_ = 1;                          // guarded by conns_mu_
};

}  // namespace vorn::dev
