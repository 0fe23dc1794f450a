#include "transport/proxy.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "VornProxyApi.h"
#include "base/log.h"

namespace vorn {
namespace {

// Overwrites a secret before its memory is released or reused.
void WipeBytes(void* data, size_t size) {
  volatile uint8_t* p = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}
void Wipe(std::string& s) {
  WipeBytes(s.data(), s.size());
  s.clear();
}

// How much one receive asks for: a few packets' worth, so a long answer
// costs few calls.
constexpr size_t kReceiveChunk = 65536;

}  // namespace

Proxy::Proxy(bool use_cache, const char* cache_dir, uint32_t cache_cap_mib)
    : use_cache_flag_(use_cache),
      use_cache_(use_cache),
      cache_dir_(cache_dir != nullptr ? cache_dir : ""),
      cache_cap_mib_(cache_cap_mib),
      construction_time_(static_cast<uint32_t>(std::time(nullptr))),
      cache_(cache_dir_, cache_cap_mib_, construction_time_) {}

Proxy::~Proxy() {
  // The message the protocol's description of the library prescribes.
  LogMessage("VornProxyApi dispose.");
  Stop();
  SocketClose(socket_);
  MutexLock lock(mu_);
  Wipe(password_);
}

// ---- Lifecycle ----------------------------------------------------------

bool Proxy::Connect(const char* host, uint16_t port) {
  MutexLock life(lifecycle_mu_);
  StopStarted();
  std::string host_text = host != nullptr ? host : "";
  std::string port_text = std::to_string(port);
  {
    MutexLock lock(mu_);
    host_ = host_text;
    port_text_ = port_text;
  }
  std::string why;
  if (!SocketConnect(socket_, host_text.c_str(), port_text.c_str(), &why)) {
    // The host sees only "no connection"; the message says what failed.
    LogDetail("VornProxyApi: connect to %s:%s failed: %s\n", host_text.c_str(), port_text.c_str(),
              why.c_str());
    return false;
  }
  {
    MutexLock lock(mu_);
    if (!MapBuffersLocked()) {
      SocketClose(socket_);
      return false;
    }
    offline_ = false;
    // A new connection starts without a login; the host logs in on it.
    awaiting_login_ = false;
    use_cache_ = use_cache_flag_ && !cache_dir_.empty();
    // Creates the cache directory and counts what earlier runs left there.
    if (use_cache_) cache_.StartupScan();
    started_ = true;
  }
  background_thread_ = std::thread([this] { BackgroundLoop(); });
  return true;
}

void Proxy::StartOffline(const uint8_t* replies, size_t size) {
  MutexLock life(lifecycle_mu_);
  StopStarted();
  MutexLock lock(mu_);
  if (!MapBuffersLocked()) return;
  framer_.Feed(replies, size);
  offline_ = true;
  started_ = true;
}

bool Proxy::MapBuffersLocked() {
  // Mapped, not filled: a page costs memory only once a write reaches it.
  confirming_ = false;
  pass_position_ = 0;
  bool mapped = send_.Map();
  request_buf_ = platform::PageBuffer(kMaxPacketSize);
  framer_.Reset();
  return mapped && request_buf_;
}

void Proxy::Stop() {
  MutexLock life(lifecycle_mu_);
  StopStarted();
}

void Proxy::StopStarted() {
  if (!started_) return;
  {
    MutexLock lock(mu_);
    FinishStreamingLocked();
    started_ = false;
  }
  std::thread reconnect;
  {
    MutexLock bg(bg_mu_);
    bg_cv_.notify_all();
    reconnect = std::move(reconnect_thread_);
  }
  if (reconnect.joinable()) reconnect.join();
  if (background_thread_.joinable()) background_thread_.join();
  // Every operation checks the started flag under the mutex, so once the
  // background threads are gone nothing else can touch the socket or buffers.
  MutexLock lock(mu_);
  SocketClose(socket_);
  send_.Unmap();
  confirming_ = false;
  request_buf_ = platform::PageBuffer();
  framer_ = PacketFramer();
}

int Proxy::Transact(FunctionRef<int(Connection&)> op) {
  if (!started_) return VORN_E_NOT_STARTED;
  MutexLock lock(mu_);
  // Stop may have run while this call waited for the mutex.
  if (!started_) return VORN_E_NOT_STARTED;
  Connection c(*this);
  return op(c);
}

bool Proxy::TryTransact(FunctionRef<int(Connection&)> op, bool wait) {
  if (wait) {
    Transact(op);
    return true;
  }
  if (!started_) return false;
  if (!mu_.try_lock()) return false;
  // Stop may have begun meanwhile; then there is nothing to do.
  if (started_) {
    Connection c(*this);
    op(c);
  }
  mu_.unlock();
  return true;
}

bool Proxy::PauseWhileStarted(int ms) {
  MutexLock bg(bg_mu_);
  bg_cv_.wait_for(bg_mu_, std::chrono::milliseconds(ms), [this] { return !started_.load(); });
  return started_.load();
}

// ---- The connection -----------------------------------------------------

int Proxy::SendRequestLocked(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) {
  // Answers come in order: the answer to a confirmation asked for earlier is
  // taken first, so that this request's answer is read as its own. A refused
  // confirmation does not stop the request (it may be the login).
  if (TakeConfirmationLocked(true) != VORN_OK && socket_.load() == platform::kInvalidSocket) {
    return VORN_E_TRANSPORT;
  }
  uint32_t size = BuildRequestLocked(cmd, count, body);
  // A request must fit one packet; a cut one would say something else.
  if (size == 0) return VORN_E_INVALID_ARGUMENT;
  return SendAllLocked(request_buf_.get(), size);
}

uint32_t Proxy::BuildRequestLocked(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) {
  uint8_t* buf = request_buf_.get();
  WireWriter w(buf, kMaxPacketSize);
  w.Zeros(kHeaderSize);
  body(w);
  if (!w.ok()) return 0;
  PacketHeader h = RequestHeader(cmd, count);
  h.length = static_cast<uint16_t>(w.size());
  EncodeHeader(h, buf);
  return static_cast<uint32_t>(w.size());
}

int Proxy::SendAllLocked(const uint8_t* data, uint32_t length, const uint8_t* next,
                         uint32_t next_length) {
  if (offline_) return VORN_OK;
  if (!started_ || socket_.load() == platform::kInvalidSocket) return VORN_E_NO_CONNECTION;
  const uint32_t total = length + next_length;
  uint32_t done = 0;
  int timeouts = 0;
  while (done < total) {
    long n = done < length ? SocketSend(socket_, data + done, length - done, next, next_length)
                           : SocketSend(socket_, next + (done - length), total - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n < 0 || ++timeouts >= kMaxTimeouts) {
      // The message the protocol's description of the library prescribes:
      // the failed send's result.
      LogMessage("%d \n", static_cast<int>(n));
      FailConnectionLocked();
      return VORN_E_TRANSPORT;
    }
  }
  return VORN_OK;
}

int Proxy::ReadPacketLocked(PacketHeader* header, WireReader* body) {
  if (!started_ || (socket_.load() == platform::kInvalidSocket && !offline_)) {
    return VORN_E_NO_CONNECTION;
  }
  int timeouts = 0;
  for (;;) {
    PacketView packet;
    switch (framer_.Next(&packet)) {
      case PacketFramer::Result::kPacket:
        *header = packet.header;
        *body = WireReader(packet.body(), packet.body_size());
        return VORN_OK;
      case PacketFramer::Result::kMalformed:
        // The stream is lost: the connection is rebuilt rather than guessed at.
        FailConnectionLocked();
        return VORN_E_TRANSPORT;
      case PacketFramer::Result::kNeedMore:
        if (offline_) return VORN_E_TRANSPORT;
        break;
    }
    long n = SocketReceive(socket_, framer_.Space(kReceiveChunk), kReceiveChunk);
    if (n > 0) {
      framer_.Commit(static_cast<size_t>(n));
    } else if (n < 0 || ++timeouts >= kMaxTimeouts) {
      FailConnectionLocked();
      return VORN_E_TRANSPORT;
    }
  }
}

void Proxy::FailConnectionLocked() {
  SocketClose(socket_);
  // What the server may not have read goes again on the next connection.
  PutBackLocked();
  if (offline_) return;
  // Bytes of the lost connection mean nothing on the next one.
  framer_.Reset();
  StartReconnectThread();
}

// ---- Login and PerformanceCheck -----------------------------------------

int Proxy::Login(const char* user, const char* password) {
  // A cut user name or password would log in as someone else, or fail in a
  // way the caller could not explain.
  if (!FitsField(user, kUserField) || !FitsField(password, kUserField)) {
    return VORN_E_INVALID_ARGUMENT;
  }
  return Transact([&](Connection& c) {
    mu_.AssertHeld();
    user_ = user;
    // The password it replaces is overwritten, not left in freed memory.
    Wipe(password_);
    password_ = password;
    int rc = LoginLocked(c);
    // Streamed writes and cache files wait until a login succeeds.
    awaiting_login_ = rc != VORN_OK;
    return rc;
  });
}

int Proxy::LoginLocked(Connection& c) {
  int rc = c.Send(Cmd::kLogin, 1, [&](WireWriter& w) {
    mu_.AssertHeld();  // the body is written during Send, under the mutex
    w.Str(user_);
    w.Str(password_);
  });
  // The request buffer held the password in clear: its pages are given
  // back, which leaves them zeroed.
  request_buf_.Discard(kMaxPacketSize);
  return rc != VORN_OK ? rc : c.FinalStatusAnswer();
}

int Proxy::PerformanceCheck(PerformanceInfo* out, uint16_t capacity, int32_t* count) {
  *count = 0;
  uint32_t delivered = 0;
  int rc = Transact([&](Connection& c) {
    int sent = c.Send(Cmd::kPerformanceCheck, 1);
    if (sent != VORN_OK) return sent;
    int answer = c.ListAnswer(capacity, &delivered,
                              [&](uint32_t index, WireReader& body) {
                                PerformanceInfo& rec = out[index];
                                std::memset(&rec, 0, sizeof rec);
                                body.StrToField(rec.name, sizeof rec.name);
                                rec.value = body.U32();
                                return body.ok();
                              },
                              {.capacity_status_continues = true});
    // Its answer is a confirmation, as the proxy's own are.
    mu_.AssertHeld();
    if (answer == VORN_OK) send_.Confirm(send_.sent_position());
    return answer;
  });
  *count = static_cast<int32_t>(delivered);
  return rc;
}

// ---- The send buffer ----------------------------------------------------

int Proxy::DeliverLocked() {
  if (!IsConnected()) return VORN_E_TRANSPORT;
  // Cache files hold older writes: the buffer waits until they are replayed.
  if (use_cache_ && cache_.AnyFile()) return VORN_E_TRANSPORT;
  // An answered confirmation lets the open block start again from its front
  // while it is still in the cache. Looked for once the writes behind the
  // request have given the server time to answer, so that a look seldom
  // finds nothing.
  if (confirming_ && send_.sent_position() - confirm_position_ >= kConfirmLookBytes &&
      TakeConfirmationLocked(false) != VORN_OK) {
    return VORN_E_TRANSPORT;
  }
  uint32_t size = 0;
  while (uint8_t* data = send_.FirstWaiting(&size)) {
    // A failure puts every unconfirmed byte back in front of these. The run
    // that brings the unconfirmed bytes to kConfirmAfterBytes takes the
    // confirmation request along in its own send.
    const bool ask = !confirming_ && send_.unconfirmed() + size >= kConfirmAfterBytes;
    int rc = ask ? AskConfirmationLocked(data, size) : SendAllLocked(data, size);
    if (rc != VORN_OK) return rc;
    if (!ask) send_.MarkSent();
  }
  // Asked for by bytes here, and by time by the background pass, so what may
  // have to go again stays bounded at any speed.
  return send_.unconfirmed() >= kConfirmAfterBytes && !confirming_ ? AskConfirmationLocked()
                                                                   : VORN_OK;
}

bool Proxy::MakeRoomLocked() {
  // A confirmation answered meanwhile frees blocks for the writes to come.
  TakeConfirmationLocked(false);
  // Bytes that can go out now are sent rather than kept. Bytes already
  // answered "kept" are never dropped for want of a file: they stay, and
  // the write that finds no room is refused instead.
  if (DeliverLocked() != VORN_OK) {
    if (use_cache_ && !SpillLocked()) return false;
    if (!use_cache_) send_.DropWaiting();
  }
  if (send_.OpenBlock()) return true;
  // Every block holds bytes the server has not confirmed yet: wait for it. A
  // failure puts them back, and they leave as waiting bytes do.
  if (ConfirmLocked() == VORN_OK && send_.OpenBlock()) return true;
  if (use_cache_ && !SpillLocked()) return false;
  if (!use_cache_) send_.DropWaiting();
  return send_.OpenBlock();
}

bool Proxy::SpillLocked() {
  const bool disconnected = !IsConnected();
  uint32_t size = 0;
  while (uint8_t* at = send_.FirstWaiting(&size)) {
    // A run lies in one block: whole packets, never more than one file's worth.
    if (!cache_.Spill(at, size, disconnected)) return false;
    send_.TakeWaiting(size);
  }
  return true;
}

int Proxy::ConfirmLocked() {
  return AskConfirmationLocked() == VORN_OK ? TakeConfirmationLocked(true) : VORN_E_TRANSPORT;
}

int Proxy::AskConfirmationLocked(const uint8_t* run, uint32_t run_size) {
  // A request sent alone first takes the answer to a confirmation asked for
  // earlier (a run comes along only when none is pending); nothing streamed
  // leaves meanwhile, so the position is the request's.
  if (run == nullptr) {
    int rc = SendRequestLocked(Cmd::kPerformanceCheck, 1, [](WireWriter&) {});
    if (rc != VORN_OK) return rc;
  } else {
    const uint32_t size = BuildRequestLocked(Cmd::kPerformanceCheck, 1, [](WireWriter&) {});
    int rc = SendAllLocked(run, run_size, request_buf_.get(), size);
    if (rc != VORN_OK) return rc;
    send_.MarkSent();
  }
  confirming_ = true;
  confirm_position_ = send_.sent_position();
  return VORN_OK;
}

int Proxy::TakeConfirmationLocked(bool wait) {
  if (!confirming_) return VORN_OK;
  if (!wait) {
    int arrived = AnswerArrivedLocked();
    if (arrived == 0) return VORN_OK;
    if (arrived < 0) return VORN_E_TRANSPORT;
  }
  confirming_ = false;
  Connection c(*this);
  int rc = c.StatusAnswer();
  if (rc != VORN_OK) {
    RefusedLocked(rc);
    return VORN_E_TRANSPORT;
  }
  send_.Confirm(confirm_position_);
  return VORN_OK;
}

int Proxy::AnswerArrivedLocked() {
  if (framer_.holding() || offline_) return 1;
  long n = SocketReceiveNow(socket_, framer_.Space(kReceiveChunk), kReceiveChunk);
  if (n > 0) {
    framer_.Commit(static_cast<size_t>(n));
    return 1;
  }
  if (n == 0) return 0;
  FailConnectionLocked();
  return -1;
}

void Proxy::RefusedLocked(int status) {
  // A transport failure has put the bytes back already. An answer with
  // another status says the server refused what came before it (a server
  // that wants a login refuses streamed writes without one): they wait
  // until a login succeeds.
  if (socket_.load() == platform::kInvalidSocket) return;
  PutBackLocked();
  awaiting_login_ = true;
  LogMessage(
      "VornProxyApi: the server refused streamed writes (status %d); they wait for a "
      "login.\n",
      status);
}

void Proxy::PutBackLocked() {
  // The unconfirmed bytes lie right in front of the waiting ones.
  send_.PutBack();
  confirming_ = false;
}

void Proxy::FinishStreamingLocked() {
  if (send_.empty()) return;
  DeliverLocked();
  if (send_.unconfirmed() > 0 && socket_.load() != platform::kInvalidSocket) ConfirmLocked();
  PutBackLocked();
  if (use_cache_) SpillLocked();
  if (uint32_t lost = send_.waiting()) {
    LogMessage("VornProxyApi: %u bytes of streamed writes could neither be delivered nor kept.\n",
               lost);
    send_.DropWaiting();
  }
}

void Proxy::TendSendBufferLocked() {
  const bool quiet = deliveries_ == deliveries_seen_;
  deliveries_seen_ = deliveries_;
  TakeConfirmationLocked(false);
  // Bytes that were sent before the last pass and are still unconfirmed are
  // a pause old: a confirmation is asked for them (and all behind them).
  const uint64_t seen = pass_position_;
  pass_position_ = send_.sent_position();
  if (!send_.empty() && IsConnected() && DeliverLocked() == VORN_OK && !confirming_ &&
      send_.UnconfirmedBefore(seen)) {
    AskConfirmationLocked();
  }
  if (!quiet) return;
  send_.ReleaseIdle();
  // The answers' buffer too: nothing is being read under the mutex.
  framer_.ReleaseMemory();
}

// ---- Reconnection -------------------------------------------------------

void Proxy::StartReconnectThread() {
  MutexLock bg(bg_mu_);
  // One reconnect thread at a time: a failure while one is at work needs no
  // second one, which would only race it for the socket.
  if (reconnect_running_ || !started_) return;
  // A previous thread has cleared its flag under this lock and is returning.
  if (reconnect_thread_.joinable()) reconnect_thread_.join();
  reconnect_running_ = true;
  reconnect_thread_ = std::thread([this] { ReconnectLoop(); });
}

void Proxy::ReconnectLoop() {
  int pause = kBackgroundPauseMs;
  for (;;) {
    {
      // Deciding to end and clearing the flag happen under one hold, so a
      // failure right after this check always finds no thread and starts one.
      MutexLock bg(bg_mu_);
      if (!started_ || IsConnected()) {
        reconnect_running_ = false;
        return;
      }
    }
    bool refused = false;
    if (TryReconnect(&refused)) continue;
    pause = refused ? std::min(pause * 2, kMaxReloginPauseMs) : kBackgroundPauseMs;
    PauseWhileStarted(pause);
  }
}

bool Proxy::TryReconnect(bool* refused) {
  std::string host, port;
  {
    MutexLock lock(mu_);
    host = host_;
    port = port_text_;
    // A connection counts only once the stored login has succeeded on it.
    awaiting_login_ = !user_.empty();
  }
  if (socket_.load() != platform::kInvalidSocket) return false;
  if (!SocketConnect(socket_, host.c_str(), port.c_str())) return false;
  int rc = Transact([&](Connection& c) {
    mu_.AssertHeld();
    if (user_.empty()) return VORN_OK;
    int login = LoginLocked(c);
    if (login == VORN_OK) {
      awaiting_login_ = false;
    } else if (socket_.load() != platform::kInvalidSocket) {
      // Refused: nothing may travel on this connection; the next attempt
      // starts from a new one.
      SocketClose(socket_);
      framer_.Reset();
      *refused = true;
    }
    return login;
  });
  return rc == VORN_OK;
}

// ---- The background pass -------------------------------------------------

void Proxy::BackgroundLoop() {
  int busy = 0;
  do {
    busy = BackgroundPass(busy >= kMaxBusyPasses) ? 0 : busy + 1;
  } while (PauseWhileStarted(kBackgroundPauseMs));
}

bool Proxy::BackgroundPass(bool wait) {
  if (use_cache_ && !ReplayCacheFiles(wait)) return false;
  return TryTransact(
      [&](Connection&) {
        mu_.AssertHeld();
        TendSendBufferLocked();
        return VORN_OK;
      },
      wait);
}

bool Proxy::ReplayCacheFiles(bool wait) {
  if (!IsConnected()) return true;
  std::vector<CacheFile> files;
  const bool listed = TryTransact(
      [&](Connection&) {
        mu_.AssertHeld();
        files = cache_.ListAndRecount();
        return VORN_OK;
      },
      wait);
  if (!listed) return false;
  if (files.empty()) return true;
  // Only while there is something to replay.
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kReplayChunkSize]);
  for (const CacheFile& file : files) {
    if (!IsConnected()) return true;
    int rc = Transact([&](Connection&) {
      mu_.AssertHeld();
      return ReplayFileLocked(file, chunk.get());
    });
    // A transport failure, or the proxy is stopping: the rest waits.
    if (rc != VORN_OK) return true;
  }
  return true;
}

int Proxy::ReplayFileLocked(const CacheFile& file, uint8_t* chunk) {
  platform::File in = cache_.OpenForReplay(file, chunk, kReplayChunkSize);
  // Gone, unreadable for now, another proxy on the same directory is
  // sending it (a later pass looks again), or not whole packets of streamed
  // writes (set aside, never sent).
  if (!in.is_open()) return VORN_OK;
  // The bytes sent are checked again as they go: the file was checked, but
  // only what is sent counts.
  CachePacketCheck check;
  for (;;) {
    long n = in.Read(chunk, kReplayChunkSize);
    if (n == 0 && check.Finish()) break;
    if (n <= 0 || !check.Feed(chunk, static_cast<uint64_t>(n))) {
      // Part of the file may be on the wire already; only a new connection
      // puts the stream back on a packet boundary. The file stays whole.
      FailConnectionLocked();
      return VORN_E_TRANSPORT;
    }
    int rc = SendAllLocked(chunk, static_cast<uint32_t>(n));
    if (rc != VORN_OK) return rc;
  }
  // Bytes accepted by the socket may still die with the connection. The
  // server reads a connection in order, so an answer to a request sent
  // behind the file proves that the whole file has been read; a status other
  // than 0 says the server refused what came before it (no login, say), and
  // the file stays for a later pass.
  Connection c(*this);
  int rc = c.Send(Cmd::kPerformanceCheck, 1);
  if (rc == VORN_OK) rc = c.StatusAnswer();
  if (rc != VORN_OK) return rc;
  // Deleted while still locked, so no other replayer can pick it up between.
  cache_.MarkDelivered(file);
  return VORN_OK;
}

}  // namespace vorn
