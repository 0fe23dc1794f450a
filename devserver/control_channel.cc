#include "devserver/control_channel.h"

#include <chrono>

#include "devserver/control_commands.h"

namespace vorn::dev {

namespace {
constexpr char kLoopback[] = "127.0.0.1";
}  // namespace

ControlChannel::ControlChannel(DevServer& server)
    : server_(server),
      threads_("the control channel", {.serve = [this](Connection& c) { Serve(c); }}) {}

ControlChannel::~ControlChannel() { Stop(); }

bool ControlChannel::Start(uint16_t port, std::string* error) {
  return threads_.Start(kLoopback, port, error);
}

void ControlChannel::Stop() { threads_.Stop(); }

// Reads lines and answers each; returns when the client closes, sends
// "quit" or an over-long line, or the channel stops. The socket is closed by
// whoever joins the thread, so it is never reused while Stop may shut it.
void ControlChannel::Serve(Connection& client) {
  const platform::SocketHandle fd = client.socket;
  std::string pending;
  char buf[512];
  while (!threads_.stopping()) {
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
      const std::string reply =
          (quit ? "ok" : RunControlCommand(server_, line, &threads_.stopping())) + "\n";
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
