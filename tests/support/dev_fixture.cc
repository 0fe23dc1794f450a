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
  Close();
  fd_ = dev::ConnectTo("127.0.0.1", port);
  return fd_ >= 0;
}

void RawClient::Close() {
  dev::CloseSocket(fd_);
  fd_ = -1;
  framer_ = PacketFramer();
}

bool RawClient::SendBytes(const std::vector<uint8_t>& bytes) {
  return fd_ >= 0 && dev::SendAll(fd_, bytes.data(), bytes.size());
}

bool RawClient::SendRequest(Cmd c, uint16_t count, const std::vector<uint8_t>& body) {
  return SendBytes(MakePacket(static_cast<uint8_t>(c), count, 0, 0, body, ReplyFlagFor(c)));
}

RawClient::Fill RawClient::FillOnce(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return Fill::kClosed;
  if (dev::WaitReadable(fd_, never_woken_, timeout) != dev::WaitResult::kReady) {
    return Fill::kTimeout;
  }
  uint8_t buf[4096];
  long n = dev::ReceiveSome(fd_, buf, sizeof buf);
  if (n <= 0) return Fill::kClosed;
  framer_.Feed(buf, static_cast<size_t>(n));
  return Fill::kData;
}

std::optional<Packet> RawClient::ReadPacket(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  Frame frame;
  for (;;) {
    PacketFramer::Result r = framer_.Next(&frame);
    if (r == PacketFramer::Result::kMalformed) return std::nullopt;
    if (r == PacketFramer::Result::kPacket) break;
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
        if (framer_.Next(&frame) == PacketFramer::Result::kPacket) return false;
        break;
    }
  }
}

bool RawClient::QuietFor(std::chrono::milliseconds duration) {
  return fd_ >= 0 && dev::WaitReadable(fd_, never_woken_, duration) == dev::WaitResult::kTimeout;
}

std::vector<uint8_t> LoginBody(const std::string& user, const std::string& password) {
  return BuildBody([&](WireWriter& w) {
    w.Str(user);
    w.Str(password);
  });
}

}  // namespace vorn::testing
