#include "devserver/control_channel.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>

#include "devserver/control_commands.h"
#include "devserver/packet_deadline.h"

namespace vorn::dev {

namespace {
constexpr char kLoopback[] = "127.0.0.1";
constexpr char kKeyWord[] = "key ";

bool UsableKey(const std::string& key) {
  if (key.size() < ControlChannel::kMinKeyLength || key.size() > ControlChannel::kMaxLine / 2) {
    return false;
  }
  for (unsigned char c : key) {
    if (c <= ' ' || c >= 0x7F) return false;
  }
  return true;
}

// Every byte of `expected` is looked at whatever `given` holds, so the time
// taken tells nothing about where the two differ.
bool SameInConstantTime(std::string_view given, std::string_view expected) {
  unsigned diff = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < expected.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= g ^ static_cast<unsigned char>(expected[i]);
  }
  return diff == 0;
}

}  // namespace

std::string ControlChannel::NewKey() {
  // The system's source of randomness (getrandom or /dev/urandom on Linux,
  // the system generator on Windows).
  std::random_device source;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  while (key.size() < kKeyDigits) {
    uint32_t bits = source();
    for (int i = 0; i < 8 && key.size() < kKeyDigits; ++i, bits >>= 4) key += kHex[bits & 15];
  }
  return key;
}

ControlChannel::ControlChannel(DevServer& server, std::string key)
    : server_(server),
      key_(std::move(key)),
      threads_("the control channel", {.serve = [this](Connection& c) { Serve(c); },
                                       .max_connections = server.options().max_connections,
                                       .evict_quiet_after = server.options().evict_quiet_after}) {}

ControlChannel::~ControlChannel() { Stop(); }

bool ControlChannel::Start(uint16_t port, std::string* error) {
  if (!UsableKey(key_)) {
    if (error) {
      *error = "the control key needs " + std::to_string(kMinKeyLength) +
               " or more printable characters without blanks";
    }
    return false;
  }
  return threads_.Start(kLoopback, port, error);
}

void ControlChannel::Stop() { threads_.Stop(); }

bool ControlChannel::KeyMatches(const std::string& line) const {
  std::string_view given(line);
  if (!given.empty() && given.back() == '\r') given.remove_suffix(1);
  const bool has_word = given.substr(0, sizeof kKeyWord - 1) == kKeyWord;
  if (has_word) given.remove_prefix(sizeof kKeyWord - 1);
  return SameInConstantTime(given, key_) && has_word;
}

// Reads lines and answers each; returns when the client closes, gives a wrong
// key, sends "quit" or an over-long line, sends no whole line in time, or the
// channel stops. The socket is closed by whoever joins the thread, so it is
// never reused while Stop may shut it.
void ControlChannel::Serve(Connection& client) {
  const platform::SocketHandle fd = client.socket;
  // Until the key has come, the client has kKeyWithin, however often it
  // sends: a client that never gives it does not keep its slot.
  PacketDeadline deadline(server_.options().idle_timeout.count() > 0
                              ? std::min(server_.options().idle_timeout, kKeyWithin)
                              : kKeyWithin);
  bool admitted = false;
  std::string pending;
  char buf[512];
  while (!threads_.stopping() && !deadline.Passed()) {
    if (platform::WaitReadableOrWoken(fd, client.wake, deadline.Left()) !=
        platform::WaitResult::kReady) {
      return;
    }
    const long n = platform::ReceiveBlocking(fd, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      std::string reply;
      bool close = false;
      client.busy = true;
      if (!admitted) {
        admitted = KeyMatches(line);
        if (admitted) deadline = PacketDeadline(server_.options().idle_timeout);
        line.assign(line.size(), '\0');  // the key is not kept
        close = !admitted;
        reply = admitted ? "ok" : "error bad key";
      } else {
        close = line == "quit" || line == "quit\r";
        reply = close ? "ok" : RunControlCommand(server_, line, &threads_.stopping());
      }
      reply += '\n';
      const bool sent = platform::SendAll(fd, reply.data(), reply.size());
      client.Active();
      client.busy = false;
      if (!sent || close) return;
      if (admitted) deadline.Restart();
    }
    if (pending.size() > kMaxLine) {
      static constexpr char kTooLong[] = "error line too long\n";
      platform::SendAll(fd, kTooLong, sizeof kTooLong - 1);
      return;
    }
  }
}

}  // namespace vorn::dev
