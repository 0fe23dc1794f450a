// The accepting side of a TCP server: a listening socket, its accept thread
// and one thread per accepted connection. The devserver's packet port and its
// control channel are each one of these.
//
// A connection's socket stays open until its thread is joined, so a drop (a
// hook or Stop shutting it down from another thread) never shuts a reused
// handle down. A finished thread wakes the accept thread, which joins it and
// closes its descriptors at once: reaping never waits for a successful
// accept, so a server that ran out of descriptors serves again as soon as
// clients leave. A failed accept (out of descriptors) backs off, up to
// kMaxAcceptBackoff, rather than spinning on a listener that stays readable.
//
// When all max_connections slots are taken, a new connection takes the slot
// of the one that has been quiet longest (no whole packet or line for at
// least Hooks::evict_quiet_after, and not busy answering; one that never sent a whole
// packet or line, such as a control client without the key, goes before
// all others); only when none is that
// quiet is the new one closed as soon as it is accepted. Clients that send a
// little now and then therefore cannot hold every slot: under pressure they
// give way. A connection whose thread cannot be started is closed too; the
// others go on. Stop ends the accept thread, closes the listener, drops
// every connection and joins every thread; nothing outlives the object.
#pragma once

#include <atomic>
#include <chrono>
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

    // What it was served last: a whole packet or line arrived, or an answer
    // left. A busy connection (handling or answering) is never evicted.
    void Active() {
      quiet_since_ms = NowMs();
      served = true;
    }
    std::atomic<int64_t> quiet_since_ms{NowMs()};
    std::atomic<bool> served{false};  // a whole packet or line came once
    std::atomic<bool> busy{false};
  };

  static constexpr std::chrono::milliseconds kMaxAcceptBackoff{200};

  struct Hooks {
    // Serves one connection on its own thread; the socket is shut down when
    // it returns.
    std::function<void(Connection&)> serve;
    size_t max_connections = std::numeric_limits<size_t>::max();
    // How long a connection must have been quiet to give its slot away.
    std::chrono::milliseconds evict_quiet_after{100};
    // Optional: a connection was admitted (before its thread starts), its
    // thread has finished, one was closed unserved, or one gave its slot to
    // a new connection.
    std::function<void()> opened, closed, refused, evicted;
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
  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // Marks a connection dropped, shuts its socket down and wakes its thread.
  static void Drop(Connection& c);
  void AcceptLoop();
  // Sleeps `backoff` in short slices, ending early when stopping.
  void BackOff(std::chrono::milliseconds backoff);
  void Admit(platform::SocketHandle socket);
  // True when a slot is free, or was freed by evicting the quietest
  // connection.
  bool RoomLocked();
  void ReapFinished();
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
