// Helpers for tests that talk to an in-process devserver over a plain socket.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/dev_server.h"
#include "platform/net.h"
#include "support/scripted_peer.h"
#include "transport/packet_framer.h"

namespace vorn::testing {

// Starts a devserver on a free loopback port; fails the calling test (and
// returns nullptr) when it cannot.
std::unique_ptr<dev::DevServer> StartDevServer(dev::Options options = {});

// A client that sends raw packets and reads whole packets back. Every read
// has a time limit, so a server that never answers fails the test instead of
// hanging it.
class RawClient {
 public:
  static constexpr std::chrono::milliseconds kTimeout{5000};

  RawClient() = default;
  explicit RawClient(uint16_t port) { Connect(port); }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connect(uint16_t port);
  void Close();
  bool connected() const { return socket_ != platform::kInvalidSocket; }

  bool SendBytes(const std::vector<uint8_t>& bytes);
  // Sends a request with the reply flag the library uses for this command.
  bool SendRequest(Cmd c, uint16_t count = 1, const std::vector<uint8_t>& body = {});
  // The next packet; nullopt at the end of the stream, on a malformed header
  // or when nothing whole arrives within the timeout.
  std::optional<Packet> ReadPacket(std::chrono::milliseconds timeout = kTimeout);
  // Packets up to and including the first with more flag 0; nullopt when the
  // answer does not arrive whole.
  std::optional<std::vector<Packet>> ReadAnswer(std::chrono::milliseconds timeout = kTimeout);
  // SendRequest, then ReadAnswer.
  std::optional<std::vector<Packet>> Call(Cmd c, uint16_t count = 1,
                                          const std::vector<uint8_t>& body = {});
  // True when the server ends the stream within the timeout, with nothing
  // more sent.
  bool WaitForClose(std::chrono::milliseconds timeout = kTimeout);
  // True when nothing arrives (and the stream stays open) for this long.
  bool QuietFor(std::chrono::milliseconds duration);

 private:
  enum class Fill { kData, kClosed, kTimeout };
  Fill FillOnce(std::chrono::milliseconds timeout);

  platform::SocketHandle socket_ = platform::kInvalidSocket;
  PacketFramer framer_;
  platform::Waker never_woken_;
};

// Body of a Login request.
std::vector<uint8_t> LoginBody(const std::string& user, const std::string& password);

}  // namespace vorn::testing
