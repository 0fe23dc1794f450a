/*
 * A loopback test server with one background thread: Run accepts connections one at a time, and
 * Serve reads each one, records raw bytes and framed packets, and hands each packet that expects
 * an answer to Answer, which runs the next scripted step. The test thread and the server thread
 * share all recorded state under mu_. changed_ wakes the WaitFor calls after each change, and
 * wake_ interrupts the thread's blocking waits for stopping and releases. The free functions build
 * the packets and actions that steps are made of.
 */
#include "support/scripted_peer.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "devserver/request_header.h"
#include "transport/packet_framer.h"

namespace vorn::testing {

std::vector<uint8_t> MakePacket(uint8_t command, uint16_t count, int16_t status, uint8_t more,
                                const std::vector<uint8_t>& body, uint8_t reply) {
  PacketHeader h;
  h.command = command;
  h.count = count;
  h.status = status;
  h.more = more;
  h.reply = reply;
  // The length counts the header as well, so a 4-byte body gives kHeaderSize plus 4.
  h.length = static_cast<uint16_t>(kHeaderSize + body.size());
  std::vector<uint8_t> out(kHeaderSize);
  EncodeHeader(h, out.data());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> ReplyPacket(Cmd c, int16_t status, uint16_t count,
                                 const std::vector<uint8_t>& body, bool more) {
  return MakePacket(static_cast<uint8_t>(c), count, status, more ? 1 : 0, body);
}

std::vector<uint8_t> BuildBody(const std::function<void(WireWriter&)>& write) {
  // The buffer holds one packet body at most; when the writer runs past it, ok() turns false and
  // the call throws instead of returning a cut body.
  std::vector<uint8_t> buf(kMaxBodySize);
  WireWriter w(buf.data(), buf.size());
  write(w);
  if (!w.ok()) throw std::length_error("body larger than one packet");
  buf.resize(w.size());
  return buf;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Action Send(std::vector<uint8_t> bytes) {
  Action a;
  a.kind = Action::Kind::kSend;
  a.bytes = std::move(bytes);
  return a;
}

Action CloseConnection() {
  Action a;
  a.kind = Action::Kind::kClose;
  return a;
}

Action Stall(std::chrono::milliseconds duration) {
  Action a;
  a.kind = Action::Kind::kStall;
  // Negative durations are clamped to zero because a negative stall is the marker that
  // StallUntilReleased uses.
  a.stall = duration < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0) : duration;
  return a;
}

Action StallUntilReleased() {
  Action a;
  a.kind = Action::Kind::kStall;
  a.stall = std::chrono::milliseconds(-1);
  return a;
}

ScriptedPeer::ScriptedPeer(Mode mode) : mode_(mode) {
  std::string error;
  // Port 0 lets the system pick a free port; the listener is open before the thread starts, so
  // port() is valid once the constructor returns.
  if (!listener_.Open("127.0.0.1", 0, &error)) throw std::runtime_error(error);
  thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  // stopping_ is set under the lock before the wake-up, and the thread checks it after every wake,
  // so the thread sees it whether it waits on the listener, a connection or a stall.
  wake_.Notify();
  thread_.join();
}

void ScriptedPeer::AddStep(Step step) {
  std::lock_guard<std::mutex> lock(mu_);
  script_.push_back(std::move(step));
}

size_t ScriptedPeer::PendingSteps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return script_.size();
}

void ScriptedPeer::Release() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Releases are counted, not flagged, so two Release calls let two later stalls go on.
    ++releases_;
  }
  wake_.Notify();
}

bool ScriptedPeer::WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& pred) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate runs with mu_ held, so the WaitFor lambdas read the guarded fields directly.
  return changed_.wait_for(lock, timeout, pred);
}

bool ScriptedPeer::WaitForPackets(size_t n, std::chrono::milliseconds timeout) {
  return WaitUntil(timeout, [&] { return packets_.size() >= n; });
}

bool ScriptedPeer::WaitForConnections(size_t n, std::chrono::milliseconds timeout) {
  return WaitUntil(timeout, [&] { return raw_.size() >= n; });
}

bool ScriptedPeer::WaitForClosed(size_t n, std::chrono::milliseconds timeout) {
  return WaitUntil(timeout, [&] { return closed_ >= n; });
}

bool ScriptedPeer::WaitForBytes(uint64_t n, std::chrono::milliseconds timeout) {
  return WaitUntil(timeout, [&] { return bytes_received_ >= n; });
}

std::vector<Packet> ScriptedPeer::Packets() const {
  std::lock_guard<std::mutex> lock(mu_);
  return packets_;
}

std::vector<uint8_t> ScriptedPeer::RawStream(size_t connection) const {
  std::lock_guard<std::mutex> lock(mu_);
  return connection < raw_.size() ? raw_[connection] : std::vector<uint8_t>();
}

size_t ScriptedPeer::Connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return raw_.size();
}

uint64_t ScriptedPeer::BytesReceived() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_received_;
}

void ScriptedPeer::Run() {
  for (;;) {
    // Looked at before every wait: the wake-up that announced it may have
    // been drained while a connection was being served.
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
    }
    platform::WaitResult w =
        platform::WaitReadableOrWoken(listener_.handle(), wake_, std::chrono::milliseconds(-1));
    // A wake with nothing to stop for, such as a release with no stall running, is drained, and
    // the loop goes back to waiting.
    if (w == platform::WaitResult::kWoken) wake_.Drain();
    if (w != platform::WaitResult::kReady) continue;
    platform::SocketHandle s = listener_.Accept();
    if (s == platform::kInvalidSocket) continue;
    size_t index;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The raw stream exists before Serve runs, so the index stays fixed and WaitForConnections
      // counts the connection at once.
      index = raw_.size();
      raw_.emplace_back();
    }
    changed_.notify_all();
    // Serve runs on this thread, so a second client is not accepted until the first connection has
    // ended.
    Serve(s, index);
    platform::CloseSocket(s);
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++closed_;
    }
    changed_.notify_all();
  }
}

void ScriptedPeer::Serve(platform::SocketHandle s, size_t index) {
  PacketFramer framer;
  std::vector<uint8_t> buf(kMaxPacketSize);
  Frame frame;
  bool open = true;
  for (;;) {
    platform::WaitResult w = platform::WaitReadableOrWoken(s, wake_, std::chrono::milliseconds(-1));
    if (w == platform::WaitResult::kWoken) {
      wake_.Drain();
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
      continue;
    }
    long n = platform::ReceiveBlocking(s, buf.data(), buf.size());
    // End of stream or a receive error ends the connection.
    if (n <= 0) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      bytes_received_ += static_cast<uint64_t>(n);
      if (mode_ == Mode::kScripted)
        raw_[index].insert(raw_[index].end(), buf.data(), buf.data() + n);
    }
    changed_.notify_all();
    if (mode_ == Mode::kDiscard) continue;
    framer.Feed(buf.data(), static_cast<size_t>(n));
    for (;;) {
      PacketFramer::Result r = framer.Next(&frame);
      if (r == PacketFramer::Result::kNeedMore) break;
      // A bad frame or a header without the protocol mark ends the connection; its bytes stay in
      // the raw stream but no packet is recorded.
      if (r == PacketFramer::Result::kMalformed || !dev::HasProtocolMark(frame.header)) return;
      Packet p;
      p.header = frame.header;
      p.body.assign(frame.body(), frame.body() + frame.body_size());
      p.bytes = frame.bytes;
      p.connection = index;
      {
        std::lock_guard<std::mutex> lock(mu_);
        packets_.push_back(std::move(p));
      }
      changed_.notify_all();
      // Packets that arrived with the one whose step closes the connection
      // are still recorded, but no longer answered.
      if (open && dev::ExpectsAnswer(frame.header)) open = Answer(s, frame.header);
    }
    if (!open) return;
  }
}

bool ScriptedPeer::Answer(platform::SocketHandle s, const PacketHeader& request) {
  Step step;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The step is taken under the lock but run outside it, so a test can add steps or wait while a
    // stall is in progress.
    if (!script_.empty()) {
      step = std::move(script_.front());
      script_.pop_front();
    }
  }
  // No step left, or an explicitly added empty step, gives a status-0 reply with the request's
  // command, no records and reply flag 1.
  if (step.empty()) step.push_back(Send(MakePacket(request.command, 0, 0, 0)));
  for (const Action& a : step) {
    switch (a.kind) {
      case Action::Kind::kSend:
        if (!platform::SendAll(s, a.bytes.data(), a.bytes.size())) return false;
        break;
      case Action::Kind::kClose:
        // The rest of the step is skipped, and the caller closes the socket.
        return false;
      case Action::Kind::kStall:
        if (!StallFor(s, a.stall)) return false;
        break;
    }
  }
  return true;
}

bool ScriptedPeer::StallFor(platform::SocketHandle s, std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const bool until_released = duration.count() < 0;
  const Clock::time_point deadline = Clock::now() + (until_released ? Clock::duration{} : duration);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return false;
      if (until_released && releases_ > 0) {
        --releases_;
        return true;
      }
    }
    auto left = until_released
                    ? std::chrono::milliseconds(-1)
                    : std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // Stall(0) ends here at once, because its deadline has already passed.
    if (!until_released && left.count() <= 0) return true;
    switch (platform::WaitHangupOrWoken(s, wake_, left)) {
      case platform::WaitResult::kReady:  // the client closed its end
        return false;
      case platform::WaitResult::kWoken:
        // After draining, the loop checks stopping_ and releases_ again.
        wake_.Drain();
        break;
      case platform::WaitResult::kTimeout:
        return true;
    }
  }
}

}  // namespace vorn::testing
