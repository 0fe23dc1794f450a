#include "devserver/control_channel.h"

#include <chrono>

#include "devserver/control_commands.h"

namespace vorn::dev {

namespace {
constexpr char kLoopback[] = "127.0.0.1";
}  // namespace

ControlChannel::~ControlChannel() { Stop(); }

bool ControlChannel::Start(uint16_t port, std::string* error) {
  std::lock_guard<std::mutex> lock(lifecycle_mu_);
  std::string message = "the control channel was already started";
  if (!started_ && listener_.Open(kLoopback, port, &message)) {
    started_ = true;
    accept_thread_ = std::thread([this] { AcceptLoop(); });
    return true;
  }
  if (error) *error = message;
  return false;
}

void ControlChannel::Stop() {
  std::lock_guard<std::mutex> lock(lifecycle_mu_);
  if (!started_ || stopping_) return;
  stopping_ = true;
  wake_.Notify();
  accept_thread_.join();
  listener_.Close();
  std::list<std::unique_ptr<Client>> clients;
  {
    std::lock_guard<std::mutex> clients_lock(clients_mu_);
    for (auto& c : clients_) {
      platform::Shutdown(c->socket);
      c->wake.Notify();
    }
    clients.swap(clients_);
  }
  for (auto& c : clients) {
    c->thread.join();
    platform::CloseSocket(c->socket);
  }
}

void ControlChannel::ReapFinishedLocked() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      platform::CloseSocket((*it)->socket);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void ControlChannel::AcceptLoop() {
  while (!stopping_) {
    if (platform::WaitReadableOrWoken(listener_.handle(), wake_, std::chrono::milliseconds(-1)) !=
        platform::WaitResult::kReady) {
      continue;
    }
    const platform::SocketHandle socket = listener_.Accept();
    if (socket == platform::kInvalidSocket) continue;
    std::lock_guard<std::mutex> lock(clients_mu_);
    ReapFinishedLocked();
    auto client = std::make_unique<Client>();
    client->socket = socket;
    Client* raw = client.get();
    clients_.push_back(std::move(client));
    raw->thread = std::thread([this, raw] {
      Serve(*raw);
      platform::Shutdown(raw->socket);  // the client sees the end now; the handle stays ours
      raw->done = true;
    });
  }
}

// Reads lines and answers each; returns when the client closes, sends
// "quit" or an over-long line, or the channel stops. The socket is closed by
// whoever joins the thread, so it is never reused while Stop may shut it.
void ControlChannel::Serve(Client& client) {
  const platform::SocketHandle fd = client.socket;
  std::string pending;
  char buf[512];
  while (!stopping_) {
    if (platform::WaitReadableOrWoken(fd, client.wake, std::chrono::milliseconds(-1)) !=
        platform::WaitResult::kReady) {
      return;
    }
    const long n = platform::ReceiveBlocking(fd, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      const bool quit = line == "quit" || line == "quit\r";
      const std::string reply = (quit ? "ok" : RunControlCommand(server_, line, &stopping_)) + "\n";
      if (!platform::SendAll(fd, reply.data(), reply.size()) || quit) return;
    }
    if (pending.size() > kMaxLine) {
      static constexpr char kTooLong[] = "error line too long\n";
      platform::SendAll(fd, kTooLong, sizeof kTooLong - 1);
      return;
    }
  }
}

}  // namespace vorn::dev
