/*
 * Drives a devserver from tests over a plain socket. RawClient owns one socket and one
 * PacketFramer. FillOnce waits until the socket is readable or the deadline passes, receives up to
 * 4096 bytes and feeds them to the framer. ReadPacket, ReadAnswer and WaitForClose take whole
 * frames from the framer and call FillOnce only when no complete packet is buffered. Connect and
 * Close both reset the framer, so bytes left over from an earlier stream are never parsed as part
 * of the next one.
 */
#include "support/dev_fixture.h"

#include <gtest/gtest.h>

namespace vorn::testing {

std::unique_ptr<dev::DevServer> StartDevServer(dev::Options options) {
  auto server = std::make_unique<dev::DevServer>(std::move(options));
  std::string error;
  if (!server->Start(&error)) {
    ADD_FAILURE() << "devserver did not start: " << error;
    return nullptr;
  }
  return server;
}

bool RawClient::Connect(uint16_t port) {
  // Closing first drops any earlier socket and clears the framer, so a reconnected client starts
  // from an empty buffer.
  Close();
  socket_ = platform::ConnectTo("127.0.0.1", port);
  return connected();
}

void RawClient::Close() {
  platform::CloseSocket(socket_);
  socket_ = platform::kInvalidSocket;
  // Resetting the framer discards the partial bytes of the old stream; without it, a reconnect
  // would first parse half a frame.
  framer_ = PacketFramer();
}

bool RawClient::SendBytes(const std::vector<uint8_t>& bytes) {
  return connected() && platform::SendAll(socket_, bytes.data(), bytes.size());
}

bool RawClient::SendRequest(Cmd c, uint16_t count, const std::vector<uint8_t>& body) {
  return SendBytes(MakePacket(static_cast<uint8_t>(c), count, 0, 0, body, ReplyFlagFor(c)));
}

RawClient::Fill RawClient::FillOnce(std::chrono::milliseconds timeout) {
  if (!connected()) return Fill::kClosed;
  // never_woken_ is never signalled in this code, so the wait ends only when the socket is
  // readable or the timeout passes.
  if (platform::WaitReadableOrWoken(socket_, never_woken_, timeout) !=
      platform::WaitResult::kReady) {
    return Fill::kTimeout;
  }
  uint8_t buf[4096];
  long n = platform::ReceiveBlocking(socket_, buf, sizeof buf);
  // Zero from the receive means the peer ended the stream and a negative value means an error;
  // both are reported as closed.
  if (n <= 0) return Fill::kClosed;
  framer_.Feed(buf, static_cast<size_t>(n));
  return Fill::kData;
}

std::optional<Packet> RawClient::ReadPacket(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  Frame frame;
  for (;;) {
    // Packets already buffered come out before anything more is read, so one receive that holds
    // several packets serves several calls.
    PacketFramer::Result r = framer_.Next(&frame);
    if (r == PacketFramer::Result::kMalformed) return std::nullopt;
    if (r == PacketFramer::Result::kPacket) break;
    // The timeout covers the whole packet, not each receive. ceil rounds the remaining time up, so
    // 0.4 ms left becomes a 1 ms wait instead of 0 and an early give-up.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || FillOnce(left) != Fill::kData) return std::nullopt;
  }
  Packet p;
  p.header = frame.header;
  p.body.assign(frame.body(), frame.body() + frame.body_size());
  p.bytes = std::move(frame.bytes);
  return p;
}

std::optional<std::vector<Packet>> RawClient::ReadAnswer(std::chrono::milliseconds timeout) {
  std::vector<Packet> packets;
  for (;;) {
    // Each packet gets its own full timeout, so an answer of n packets may take up to n times the
    // timeout.
    std::optional<Packet> p = ReadPacket(timeout);
    if (!p) return std::nullopt;
    const bool last = p->header.more == 0;
    packets.push_back(std::move(*p));
    if (last) return packets;
  }
}

std::optional<std::vector<Packet>> RawClient::Call(Cmd c, uint16_t count,
                                                   const std::vector<uint8_t>& body) {
  if (!SendRequest(c, count, body)) return std::nullopt;
  return ReadAnswer();
}

bool RawClient::WaitForClose(std::chrono::milliseconds timeout) {
  Frame frame;
  // A packet already buffered means the server sent more, and that does not count as a clean
  // close.
  if (framer_.Next(&frame) == PacketFramer::Result::kPacket) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    switch (FillOnce(left)) {
      case Fill::kClosed:
        return true;
      case Fill::kTimeout:
        return false;
      case Fill::kData:
        // Partial data keeps the loop reading until the close. A whole packet means the server
        // sent something more, so the result is false.
        if (framer_.Next(&frame) == PacketFramer::Result::kPacket) return false;
        break;
    }
  }
}

bool RawClient::QuietFor(std::chrono::milliseconds duration) {
  return connected() && platform::WaitReadableOrWoken(socket_, never_woken_, duration) ==
                            platform::WaitResult::kTimeout;
}

std::vector<uint8_t> LoginBody(const std::string& user, const std::string& password) {
  return BuildBody([&](WireWriter& w) {
    w.Str(user);
    w.Str(password);
  });
}

}  // namespace vorn::testing
