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
    for (auto& c : clients_) ShutdownSocket(c->fd);
    clients.swap(clients_);
  }
  for (auto& c : clients) {
    c->thread.join();
    CloseSocket(c->fd);
  }
}

void ControlChannel::ReapFinishedLocked() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      CloseSocket((*it)->fd);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void ControlChannel::AcceptLoop() {
  while (!stopping_) {
    if (WaitReadable(listener_.fd(), wake_, std::chrono::milliseconds(-1)) != WaitResult::kReady) {
      continue;
    }
    const int fd = listener_.Accept();
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(clients_mu_);
    ReapFinishedLocked();
    auto client = std::make_unique<Client>();
    client->fd = fd;
    Client* raw = client.get();
    clients_.push_back(std::move(client));
    raw->thread = std::thread([this, raw] {
      Serve(raw->fd);
      ShutdownSocket(raw->fd);  // the client sees the end now; the fd stays ours
      raw->done = true;
    });
  }
}

// Reads lines and answers each; returns when the client closes, sends
// "quit" or an over-long line, or the channel stops. The fd is closed by
// whoever joins the thread, so it is never reused while Stop may shut it.
void ControlChannel::Serve(int fd) {
  std::string pending;
  char buf[512];
  while (!stopping_) {
    const long n = ReceiveSome(fd, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      const bool quit = line == "quit" || line == "quit\r";
      const std::string reply = (quit ? "ok" : RunControlCommand(server_, line, &stopping_)) + "\n";
      if (!SendAll(fd, reply.data(), reply.size()) || quit) return;
    }
    if (pending.size() > kMaxLine) {
      static constexpr char kTooLong[] = "error line too long\n";
      SendAll(fd, kTooLong, sizeof kTooLong - 1);
      return;
    }
  }
}

}  // namespace vorn::dev
