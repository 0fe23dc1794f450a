#include "devserver/connection_threads.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace vorn::dev {

bool ConnectionThreads::Start(const std::string& host, uint16_t port, std::string* error) {
  std::lock_guard<std::mutex> lock(lifecycle_mu_);
  std::string message;
  if (started_) {
    message = what_ + " was already started";
  } else if (listener_.Open(host, port, &message)) {
    started_ = true;
    accept_thread_ = std::thread([this] { AcceptLoop(); });
    return true;
  }
  if (error) *error = message;
  return false;
}

void ConnectionThreads::StopAccepting() {
  std::lock_guard<std::mutex> lock(lifecycle_mu_);
  if (!accept_thread_.joinable()) return;
  stopping_ = true;
  wake_.Notify();
  accept_thread_.join();
  listener_.Close();
}

void ConnectionThreads::Stop() {
  StopAccepting();
  std::list<std::unique_ptr<Connection>> conns;
  {
    std::lock_guard<std::mutex> lock(conns_mu_);
    for (auto& c : conns_) Drop(*c);
    conns.swap(conns_);
  }
  for (auto& c : conns) {
    c->thread.join();
    platform::CloseSocket(c->socket);
  }
}

void ConnectionThreads::DropAll() {
  std::lock_guard<std::mutex> lock(conns_mu_);
  for (auto& c : conns_) {
    if (!c->done) Drop(*c);
  }
}

void ConnectionThreads::Drop(Connection& c) {
  c.dropped = true;
  platform::Shutdown(c.socket);
  c.wake.Notify();
}

void ConnectionThreads::AcceptLoop() {
  std::chrono::milliseconds backoff{0};
  while (!stopping_) {
    platform::WaitResult w =
        platform::WaitReadableOrWoken(listener_.handle(), wake_, std::chrono::milliseconds(-1));
    if (stopping_) break;
    if (w == platform::WaitResult::kWoken) wake_.Drain();
    // Finished connections give their descriptors back before the next
    // accept needs them.
    ReapFinished();
    if (w != platform::WaitResult::kReady) continue;
    platform::SocketHandle socket = listener_.Accept();
    if (socket == platform::kInvalidSocket) {
      // Out of descriptors or an aborted handshake: the listener stays
      // readable, so wait a little longer each time rather than spin.
      backoff = std::min(kMaxAcceptBackoff, backoff + std::chrono::milliseconds(10));
      BackOff(backoff);
      continue;
    }
    backoff = std::chrono::milliseconds(0);
    Admit(socket);
  }
}

void ConnectionThreads::BackOff(std::chrono::milliseconds backoff) {
  constexpr std::chrono::milliseconds kSlice{20};
  for (auto left = backoff; left.count() > 0 && !stopping_; left -= kSlice) {
    std::this_thread::sleep_for(std::min(left, kSlice));
  }
}

void ConnectionThreads::Admit(platform::SocketHandle socket) {
  std::lock_guard<std::mutex> lock(conns_mu_);
  ReapFinishedLocked();
  std::unique_ptr<Connection> conn;
  if (RoomLocked()) conn = std::make_unique<Connection>();
  // A connection without its waker could not be dropped: refused as well.
  if (!conn || conn->wake.handle() == platform::kInvalidSocket) {
    platform::CloseSocket(socket);
    if (hooks_.refused) hooks_.refused();
    return;
  }
  conn->id = next_id_++;
  conn->socket = socket;
  Connection* c = conn.get();
  // Counted before its thread can count it closed.
  if (hooks_.opened) hooks_.opened();
  try {
    if (failing_thread_starts_ > 0) {
      --failing_thread_starts_;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    c->thread = std::thread([this, c] {
      hooks_.serve(*c);
      // The client sees the end now; the handle stays open until the thread
      // is joined, so a concurrent drop never shuts down a reused handle.
      platform::Shutdown(c->socket);
      // Done before it counts as closed: a connection that no longer counts
      // as open no longer counts against the limit either.
      c->done = true;
      if (hooks_.closed) hooks_.closed();
      // The accept thread joins it and closes its descriptors now.
      wake_.Notify();
    });
  } catch (const std::system_error&) {
    // No thread to serve it: this connection is refused, the others go on.
    platform::CloseSocket(socket);
    if (hooks_.closed) hooks_.closed();
    if (hooks_.refused) hooks_.refused();
    return;
  }
  conns_.push_back(std::move(conn));
}

bool ConnectionThreads::RoomLocked() {
  size_t live = 0;
  Connection* quietest = nullptr;
  for (auto& c : conns_) {
    if (c->done || c->dropped) continue;  // ending: its slot is free
    ++live;
    if (c->busy) continue;
    if (!quietest || std::make_pair(c->served.load(), c->quiet_since_ms.load()) <
                         std::make_pair(quietest->served.load(), quietest->quiet_since_ms.load())) {
      quietest = c.get();
    }
  }
  if (live < hooks_.max_connections) return true;
  if (!quietest || NowMs() - quietest->quiet_since_ms < hooks_.evict_quiet_after.count())
    return false;
  Drop(*quietest);
  if (hooks_.evicted) hooks_.evicted();
  return true;
}

void ConnectionThreads::ReapFinished() {
  std::lock_guard<std::mutex> lock(conns_mu_);
  ReapFinishedLocked();
}

void ConnectionThreads::ReapFinishedLocked() {
  // Only threads that have finished are joined: this never waits.
  for (auto it = conns_.begin(); it != conns_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      platform::CloseSocket((*it)->socket);
      it = conns_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vorn::dev
