#include "transport/proxy.h"

#include <ctime>

#include "VornProxyApi.h"
#include "api/log.h"

namespace vorn {
namespace {

// Overwrites a secret before its memory is released.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace

VornProxyApi::VornProxyApi(bool use_cache, const char* cache_dir, uint32_t cache_cap_mib)
    : use_cache_flag_(use_cache),
      use_cache_(use_cache),
      cache_dir_(cache_dir != nullptr ? cache_dir : ""),
      cache_cap_mib_(cache_cap_mib),
      construction_time_(static_cast<uint32_t>(std::time(nullptr))),
      cache_(cache_dir_, cache_cap_mib_, construction_time_) {}

VornProxyApi::~VornProxyApi() {
  LogMessage("VornProxyApi dispose.");
  Stop();
  SocketClose(socket_);
  Wipe(password_);
}

bool VornProxyApi::Connect(const char* host, uint16_t port) {
  std::lock_guard<std::mutex> life(lifecycle_mu_);
  StopLocked();
  host_ = host != nullptr ? host : "";
  port_text_ = std::to_string(port);
  if (!SocketConnect(socket_, host_.c_str(), port_text_.c_str())) return false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    send_.data = std::make_unique<uint8_t[]>(kSendBufferSize);
    send_.size = 0;
    request_buf_ = std::make_unique<uint8_t[]>(kMaxPacketSize);
    reply_buf_ = std::make_unique<uint8_t[]>(kMaxPacketSize);
    use_cache_ = use_cache_flag_ && !cache_dir_.empty();
    // Creates the cache directory and counts what earlier runs left there.
    if (use_cache_) cache_.StartupScan();
    started_ = true;
  }
  if (use_cache_) cache_thread_ = std::thread([this] { CacheLoop(); });
  return true;
}

void VornProxyApi::Stop() {
  std::lock_guard<std::mutex> life(lifecycle_mu_);
  StopLocked();
}

void VornProxyApi::StopLocked() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    FlushOnStopLocked();
    started_ = false;
  }
  std::thread reconnect;
  {
    std::lock_guard<std::mutex> bg(bg_mu_);
    bg_cv_.notify_all();
    reconnect = std::move(reconnect_thread_);
  }
  if (reconnect.joinable()) reconnect.join();
  if (cache_thread_.joinable()) cache_thread_.join();
  // Every operation checks the started flag under the mutex, so once the
  // background threads are gone nothing else can touch the socket or buffers.
  std::lock_guard<std::mutex> lock(mu_);
  SocketClose(socket_);
  send_ = SendBuffer{};
  request_buf_.reset();
  reply_buf_.reset();
}

void VornProxyApi::FlushOnStopLocked() {
  // Waiting writes leave before the connection closes. Unlike the request
  // path, this does not depend on the cache flag: with the socket open there
  // is nothing to lose by sending them.
  if (send_.size == 0) return;
  // With caching on they must not overtake cache files still waiting, and
  // when they cannot be sent they become the newest cache file rather than
  // being dropped (a later run replays it). With caching off they are lost.
  bool files_wait = use_cache_ && cache_.AnyFile();
  if (!files_wait && socket_.load() != platform::kInvalidSocket &&
      SendAllLocked(send_.data.get(), send_.size) == 0) {
    send_.size = 0;
    return;
  }
  if (use_cache_) {
    cache_.Spill(send_.data.get(), send_.size, socket_.load() == platform::kInvalidSocket);
  }
  send_.size = 0;
}

void VornProxyApi::CacheLoop() {
  std::unique_ptr<uint8_t[]> chunk = std::make_unique<uint8_t[]>(kReplayChunkSize);
  do {
    ReplayCacheFiles(*this, chunk.get());
  } while (PauseWhileStarted(kBackgroundPauseMs));
}

int VornProxyApi::Transact(FunctionRef<int(Exchange&)> op) {
  if (!started_) return VORN_E_NOT_STARTED;
  std::lock_guard<std::mutex> lock(mu_);
  // Stop may have run while this call waited for the mutex.
  if (!started_) return VORN_E_NOT_STARTED;
  Exchange x(*this);
  return op(x);
}

bool VornProxyApi::PauseWhileStarted(int ms) {
  std::unique_lock<std::mutex> bg(bg_mu_);
  bg_cv_.wait_for(bg, std::chrono::milliseconds(ms), [this] { return !started_.load(); });
  return started_.load();
}

namespace {

// Moves `length` bytes with `step(done)`, one send or receive that gives the
// bytes moved, 0 after a timed-out wait or -1 on failure. A failure, or the
// fifth timeout, ends the transfer: false, with that step's result in *last.
template <class Step>
bool TransferAll(uint32_t length, long* last, Step step) {
  uint32_t done = 0;
  int timeouts = 0;
  while (done < length) {
    long n = step(done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n < 0 || ++timeouts >= kMaxTimeouts) {
      *last = n;
      return false;
    }
  }
  return true;
}

}  // namespace

int VornProxyApi::SendAllLocked(const uint8_t* data, uint32_t length) {
  if (!started_ || socket_.load() == platform::kInvalidSocket) return VORN_E_NO_CONNECTION;
  long last = 0;
  if (TransferAll(length, &last,
                  [&](uint32_t done) { return SocketSend(socket_, data + done, length - done); })) {
    return VORN_OK;
  }
  LogMessage("%d \n", static_cast<int>(last));
  FailConnectionLocked();
  return VORN_E_TRANSPORT;
}

bool VornProxyApi::ReceiveExactly(uint8_t* buf, uint32_t length) {
  long last = 0;
  return TransferAll(length, &last, [&](uint32_t done) {
    return SocketReceive(socket_, buf + done, length - done);
  });
}

int VornProxyApi::ReadPacketLocked(PacketHeader* header, WireReader* body) {
  if (!started_ || socket_.load() == platform::kInvalidSocket) return VORN_E_NO_CONNECTION;
  uint8_t raw[kHeaderSize];
  if (!ReceiveExactly(raw, kHeaderSize)) {
    FailConnectionLocked();
    return VORN_E_TRANSPORT;
  }
  *header = DecodeHeader(raw);
  // A length below the header's own size cannot frame anything that follows:
  // the stream is lost, so the connection is rebuilt rather than guessed at.
  if (header->length < kHeaderSize) {
    FailConnectionLocked();
    return VORN_E_TRANSPORT;
  }
  uint32_t body_size = header->length - kHeaderSize;
  if (body_size > 0 && !ReceiveExactly(reply_buf_.get(), body_size)) {
    FailConnectionLocked();
    return VORN_E_TRANSPORT;
  }
  *body = WireReader(reply_buf_.get(), body_size);
  return VORN_OK;
}

void VornProxyApi::FailConnectionLocked() {
  SocketClose(socket_);
  StartReconnectThread();
}

void VornProxyApi::StartReconnectThread() {
  std::lock_guard<std::mutex> bg(bg_mu_);
  // One reconnect thread at a time: a failure while one is at work needs no
  // second one, which would only race it for the socket.
  if (reconnect_running_ || !started_) return;
  // A previous thread has cleared its flag under this lock and is returning.
  if (reconnect_thread_.joinable()) reconnect_thread_.join();
  reconnect_running_ = true;
  reconnect_thread_ = std::thread([this] { ReconnectLoop(); });
}

void VornProxyApi::ReconnectLoop() {
  for (;;) {
    {
      // Deciding to end and clearing the flag happen under one hold, so a
      // failure right after this check always finds no thread and starts one.
      std::lock_guard<std::mutex> bg(bg_mu_);
      if (!started_ || IsConnected()) {
        reconnect_running_ = false;
        return;
      }
    }
    if (socket_.load() == platform::kInvalidSocket &&
        SocketConnect(socket_, host_.c_str(), port_text_.c_str())) {
      // The login's result is not examined; the next failure starts over.
      Relogin();
    }
    PauseWhileStarted(kBackgroundPauseMs);
  }
}

}  // namespace vorn
