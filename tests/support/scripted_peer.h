// A scripted stand-in server for byte-exact wire tests. It listens on a free
// loopback port and serves connections one after another (a reconnecting
// client opens a new one once its old one is closed), records every packet
// and every byte it receives, and answers each request that expects an
// answer (reply flag 1, or code 0x45) with the next scripted step. Streamed
// writes (reply flag 0) are only recorded.
//
//   ScriptedPeer peer;
//   peer.AddStep({Send(ReplyPacket(Cmd::kGetRTValue, 0, 1, body))});
//   peer.AddStep({StallUntilReleased(), CloseConnection()});
//   ... point the library at 127.0.0.1:peer.port() ...
//   ASSERT_TRUE(peer.WaitForPackets(1));
//   EXPECT_EQ(peer.Packets()[0].bytes, expected);
//
// With no step left, a request gets one empty packet of status 0 with the
// request's command code. A malformed header (packet length below 12 or
// protocol mark not 0x4E) is recorded in the raw stream and closes the
// connection. One client at a time: a second connection waits in the
// listen queue until the first is closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "transport/packet.h"

namespace vorn::testing {

// One received packet.
struct Packet {
  PacketHeader header;
  std::vector<uint8_t> body;
  std::vector<uint8_t> bytes;  // header and body exactly as received
  size_t connection = 0;       // index of the connection it came on, from 0
};

// The bytes of one packet; the packet length is set from the body.
std::vector<uint8_t> MakePacket(uint8_t command, uint16_t count, int16_t status, uint8_t more,
                                const std::vector<uint8_t>& body = {}, uint8_t reply = 1);
// A reply packet of command c: status, record count, body, more flag.
std::vector<uint8_t> ReplyPacket(Cmd c, int16_t status = 0, uint16_t count = 0,
                                 const std::vector<uint8_t>& body = {}, bool more = false);
// Body bytes written through a WireWriter (at most one packet body).
std::vector<uint8_t> BuildBody(const std::function<void(WireWriter&)>& write);
// Several byte vectors joined.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);

// One thing the peer does in answer to a request.
struct Action {
  enum class Kind { kSend, kClose, kStall };
  Kind kind = Kind::kSend;
  std::vector<uint8_t> bytes;          // kSend: sent as they are
  std::chrono::milliseconds stall{0};  // kStall: negative waits for Release()
};
Action Send(std::vector<uint8_t> bytes);
Action CloseConnection();
// Sends nothing for this long. Ends early when the client closes the
// connection (the rest of the step is then skipped).
Action Stall(std::chrono::milliseconds duration);
// Sends nothing until Release() is called (or the client closes).
Action StallUntilReleased();

// The actions taken for one request, in order.
using Step = std::vector<Action>;

class ScriptedPeer {
 public:
  enum class Mode {
    kScripted,  // record packets and answer them
    kDiscard,   // read and throw away everything; only bytes are counted
  };

  explicit ScriptedPeer(Mode mode = Mode::kScripted);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  uint16_t port() const { return listener_.port(); }

  // Appends a step to the script.
  void AddStep(Step step);
  // Appends a step that sends these bytes (one or more packets).
  void AddAnswer(std::vector<uint8_t> bytes) { AddStep({Send(std::move(bytes))}); }
  size_t PendingSteps() const;
  // Lets one StallUntilReleased go on; a release given before the stall
  // begins is kept for it.
  void Release();

  // Waits (with a limit, never longer) until the condition holds; the result
  // says whether it did.
  bool WaitForPackets(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool WaitForConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Connections that have ended (closed by either side).
  bool WaitForClosed(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool WaitForBytes(uint64_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::vector<Packet> Packets() const;
  // Every byte received on a connection, in order.
  std::vector<uint8_t> RawStream(size_t connection) const;
  size_t Connections() const;
  uint64_t BytesReceived() const;

 private:
  void Run();
  void Serve(platform::SocketHandle s, size_t index);
  // Runs the step for a request; false when the connection is to be closed.
  bool Answer(platform::SocketHandle s, const PacketHeader& request);
  // False when the stall ended because the client left or the peer stops.
  bool StallFor(platform::SocketHandle s, std::chrono::milliseconds duration);
  bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& pred);

  const Mode mode_;
  platform::Listener listener_;
  platform::Waker wake_;
  std::thread thread_;

  mutable std::mutex mu_;
  std::condition_variable changed_;
  // All guarded by mu_.
  bool stopping_ = false;
  std::deque<Step> script_;
  uint64_t releases_ = 0;
  std::vector<Packet> packets_;
  std::vector<std::vector<uint8_t>> raw_;  // per connection
  size_t closed_ = 0;
  uint64_t bytes_received_ = 0;
};

}  // namespace vorn::testing
