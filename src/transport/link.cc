// The connection's steps and the reply loops that every request/reply
// operation runs.
#include "transport/link.h"

#include "VornProxyApi.h"
#include "base/call_note.h"
#include "base/log.h"

namespace vorn {
namespace {

std::atomic<uint64_t> g_max_answer_bytes{kMaxAnswerBytes};
std::atomic<int64_t> g_max_answer_ms{
    std::chrono::duration_cast<std::chrono::milliseconds>(kMaxAnswerTime).count()};

// How much one receive asks for: a few packets' worth, so a long answer
// costs few calls.
constexpr size_t kReceiveChunk = 65536;

}  // namespace

void SetAnswerBoundsForTesting(uint64_t bytes, std::chrono::milliseconds time) {
  g_max_answer_bytes = bytes;
  g_max_answer_ms = time.count();
}

bool Link::Connect(const std::string& host, const std::string& port, std::string* why) {
  return SocketConnect(socket_, host.c_str(), port.c_str(), why, connect_ms_.load());
}

// ---- Its life -------------------------------------------------------------

bool Link::Start(const uint8_t* offline, size_t offline_size) {
  // Mapped, not filled: a page costs memory only once a request reaches it.
  request_buf_ = platform::PageBuffer(kMaxPacketSize);
  framer_.Reset();
  owed_ = false;
  settled_ = Owed::kNone;
  offline_ = offline != nullptr;
  // A new connection starts without a login; the host logs in on it.
  awaiting_login_ = false;
  started_ = static_cast<bool>(request_buf_);
  if (offline_ && started_) framer_.Feed(offline, offline_size);
  return started_;
}

void Link::End() {
  SocketClose(socket_);
  started_ = false;
  queued_at_ = queued_end_ = 0;
  owed_ = false;
  settled_ = Owed::kNone;
  request_buf_ = platform::PageBuffer();
  framer_ = PacketFramer();
}

void Link::Close() {
  SocketClose(socket_);
  queued_at_ = queued_end_ = 0;
  framer_.Reset();
}

void Link::Fail() {
  SocketClose(socket_);
  ++losses_;
  // Whatever of a queued request had not left goes with the connection.
  queued_at_ = queued_end_ = 0;
  // Its answer went with the connection; one taken before still counts.
  owed_ = false;
  if (offline_) return;
  // Bytes of the lost connection mean nothing on the next one.
  framer_.Reset();
}

// ---- Requests --------------------------------------------------------------

// A Link& is handed out only under the lock (Proxy::Transact), so the lock is
// held for every step below.

int Link::Send(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) {
  mu_.AssertHeld();
  // Answers come in order: the owed answer is taken first, so that this
  // request's answer is read as its own. A refused one does not stop the
  // request (it may be the login).
  if (owed_) {
    settled_ = TakeOwed(true);
    if (settled_ != Owed::kAnswered && !open()) return VORN_E_TRANSPORT;
  }
  uint32_t size = Build(cmd, count, body);
  // A request must fit one packet; a cut one would say something else.
  if (size == 0) return VORN_E_INVALID_ARGUMENT;
  return SendAll(request_buf_.get(), size);
}

int Link::Queue(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body, uint32_t* size) {
  mu_.AssertHeld();
  // As Send: the owed answer comes before this request's.
  if (owed_) {
    settled_ = TakeOwed(true);
    if (settled_ != Owed::kAnswered && !open()) return VORN_E_TRANSPORT;
  }
  *size = Build(cmd, count, body);
  if (*size == 0) return VORN_E_INVALID_ARGUMENT;
  if (offline_) return VORN_OK;
  if (!started_ || !open()) return VORN_E_NO_CONNECTION;
  queued_at_ = 0;
  queued_end_ = *size;
  return PushQueued();
}

int Link::PushQueued() {
  while (Queued()) {
    long n = SocketSendNow(socket_, request_buf_.get() + queued_at_, queued_end_ - queued_at_);
    if (n == 0) return VORN_OK;  // the socket is full: the rest leaves later
    if (n < 0) {
      // The message the protocol's description of the library prescribes.
      LogMessage("%d \n", static_cast<int>(n));
      Fail();
      return VORN_E_TRANSPORT;
    }
    queued_at_ += static_cast<uint32_t>(n);
  }
  return VORN_OK;
}

int Link::ReceiveWhileSending(int* timeouts) {
  const Waits waits = CurrentWaits();
  const long ready = SocketWaitEither(socket_, waits.wait_ms);
  if (ready == 0 && ++*timeouts < waits.most) return VORN_OK;
  if (ready <= 0) {
    if (ready == 0) {
      ReportFailure("no answer from the server for %d ms: timed out", waits.wait_ms * waits.most);
    } else {
      NoteFailure("the connection to the server was lost");
    }
    Fail();
    return VORN_E_TRANSPORT;
  }
  if (PushQueued() != VORN_OK) return VORN_E_TRANSPORT;
  long n = SocketReceiveNow(socket_, framer_.Space(kReceiveChunk), kReceiveChunk);
  if (n < 0) {
    NoteFailure("the connection to the server was lost");
    Fail();
    return VORN_E_TRANSPORT;
  }
  framer_.Commit(static_cast<size_t>(n));
  return VORN_OK;
}

uint32_t Link::Build(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body) {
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

Link::Waits Link::CurrentWaits() const {
  const int answer_ms = answer_ms_.load();
  if (answer_ms > 0) return {answer_ms, 1};
  return {ReadinessWaitMs(), kMaxTimeouts};
}

int Link::SendAll(const uint8_t* data, uint32_t length, const uint8_t* next, uint32_t next_length) {
  if (offline_) return VORN_OK;
  if (!started_ || !open()) return VORN_E_NO_CONNECTION;
  const uint32_t total = length + next_length;
  uint32_t done = 0;
  int timeouts = 0;
  const Waits waits = CurrentWaits();
  while (done < total) {
    long n =
        done < length
            ? SocketSend(socket_, data + done, length - done, next, next_length, waits.wait_ms)
            : SocketSend(socket_, next + (done - length), total - done, nullptr, 0, waits.wait_ms);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n < 0 || ++timeouts >= waits.most) {
      // The message the protocol's description of the library prescribes:
      // the failed send's result.
      LogMessage("%d \n", static_cast<int>(n));
      if (n == 0) {
        ReportFailure("the server took no request bytes for %d ms: timed out",
                      waits.wait_ms * waits.most);
      } else {
        NoteFailure("the connection to the server was lost");
      }
      Fail();
      return VORN_E_TRANSPORT;
    }
  }
  return VORN_OK;
}

int Link::Read(PacketHeader* header, WireReader* body) {
  mu_.AssertHeld();
  if (!started_ || (!open() && !offline_)) return VORN_E_NO_CONNECTION;
  int timeouts = 0;
  const Waits waits = CurrentWaits();
  for (;;) {
    PacketView packet;
    switch (framer_.Next(&packet)) {
      case PacketFramer::Result::kPacket:
        *header = packet.header;
        *body = WireReader(packet.body(), packet.body_size());
        return VORN_OK;
      case PacketFramer::Result::kMalformed:
        // The stream is lost: the connection is rebuilt rather than guessed at.
        NoteFailure("the server's answer is not a packet of this protocol");
        Fail();
        return VORN_E_TRANSPORT;
      case PacketFramer::Result::kNeedMore:
        if (offline_) return VORN_E_TRANSPORT;
        break;
    }
    if (Queued()) {
      if (ReceiveWhileSending(&timeouts) != VORN_OK) return VORN_E_TRANSPORT;
      continue;
    }
    long n = SocketReceive(socket_, framer_.Space(kReceiveChunk), kReceiveChunk, waits.wait_ms);
    if (n > 0) {
      framer_.Commit(static_cast<size_t>(n));
    } else if (n < 0 || ++timeouts >= waits.most) {
      if (n == 0) {
        ReportFailure("no answer from the server for %d ms: timed out", waits.wait_ms * waits.most);
      } else {
        NoteFailure("the connection to the server was lost");
      }
      Fail();
      return VORN_E_TRANSPORT;
    }
  }
}

int Link::LogIn(const std::string& user, const std::string& password) {
  mu_.AssertHeld();
  int rc = Send(Cmd::kLogin, 1, [&](WireWriter& w) {
    w.Str(user);
    w.Str(password);
  });
  // The request buffer held the password in clear: its pages are given
  // back, which leaves them zeroed.
  request_buf_.Discard(kMaxPacketSize);
  if (rc == VORN_OK) rc = FinalStatusAnswer();
  // Streamed writes and cache files wait until a login succeeds.
  awaiting_login_ = rc != VORN_OK;
  return rc;
}

// ---- The reply loops -------------------------------------------------------

int Link::ForEachPacket(FunctionRef<int(const PacketHeader&, WireReader&)> fn) {
  mu_.AssertHeld();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(g_max_answer_ms.load());
  const uint64_t max_bytes = g_max_answer_bytes.load();
  uint64_t bytes = 0;
  int result = VORN_OK;
  for (;;) {
    PacketHeader h;
    WireReader body(nullptr, 0);
    int rc = Read(&h, &body);
    if (rc != VORN_OK) return rc;
    bytes += h.length;
    if (h.more != 0 && (bytes > max_bytes || Clock::now() > deadline)) {
      // The answer is given up mid-way: only a new connection is back on a
      // packet boundary.
      Fail();
      return VORN_E_TRANSPORT;
    }
    if (result == VORN_OK) result = fn(h, body);
    // The more flag alone frames an answer: packets after a failure are still
    // read, so the next request starts on a packet boundary.
    if (h.more == 0) return result;
  }
}

int Link::ForEachBody(FunctionRef<int(const PacketHeader&, WireReader&)> fn, bool* capacity,
                      int16_t* last_status) {
  return ForEachPacket([&](const PacketHeader& h, WireReader& body) {
    if (last_status != nullptr) *last_status = h.status;
    if (h.status == VORN_E_CAPACITY) {
      *capacity = true;
      return VORN_OK;
    }
    if (h.status != 0) return static_cast<int>(h.status);
    return fn(h, body);
  });
}

int Link::StatusAnswer() {
  return ForEachPacket(
      [](const PacketHeader& h, WireReader&) { return static_cast<int>(h.status); });
}

int Link::FinalStatusAnswer() {
  int last = VORN_OK;
  int rc = ForEachPacket([&](const PacketHeader& h, WireReader&) {
    last = h.status;
    return VORN_OK;
  });
  return rc != VORN_OK ? rc : last;
}

int Link::RecordAnswer(FunctionRef<bool(WireReader&)> parse) {
  return ForEachPacket([&](const PacketHeader& h, WireReader& body) {
    if (h.status != 0) return static_cast<int>(h.status);
    return parse(body) ? VORN_OK : VORN_E_BAD_REPLY;
  });
}

int Link::ListAnswer(uint32_t capacity, uint32_t* delivered,
                     FunctionRef<bool(uint32_t, WireReader&)> parse, ListOptions options) {
  bool skipped = false;
  auto packet = [&](const PacketHeader& h, WireReader& body) {
    if (h.status != 0) return static_cast<int>(h.status);  // only without the -1004 rule
    if (!options.capacity_per_record && static_cast<uint64_t>(*delivered) + h.count > capacity) {
      skipped = true;  // a packet is taken whole or not at all
      return VORN_OK;
    }
    for (uint32_t i = 0; i < h.count; ++i) {
      if (*delivered >= capacity) {
        skipped = true;  // the array is full: every later record is skipped too
        break;
      }
      if (!parse(*delivered, body)) return VORN_E_BAD_REPLY;
      ++*delivered;
    }
    return VORN_OK;
  };
  int rc =
      options.capacity_status_continues ? ForEachBody(packet, &skipped) : ForEachPacket(packet);
  if (rc != VORN_OK) return rc;
  return skipped ? VORN_E_CAPACITY : VORN_OK;
}

// ---- Streamed bytes and the owed answer -------------------------------------

int Link::SendRun(const uint8_t* data, uint32_t length) { return SendAll(data, length); }

int Link::Ask(Cmd cmd, const uint8_t* run, uint32_t run_size) {
  int rc;
  if (run == nullptr) {
    rc = Send(cmd, 1);
  } else {
    const uint32_t size = Build(cmd, 1, [](WireWriter&) {});
    rc = SendAll(run, run_size, request_buf_.get(), size);
  }
  if (rc == VORN_OK) owed_ = true;
  return rc;
}

Link::Owed Link::TakeOwed(bool wait) {
  if (!owed_) return Owed::kNone;
  if (!wait) {
    int arrived = AnswerArrived();
    if (arrived == 0) return Owed::kNotYet;
    if (arrived < 0) return Owed::kLost;
  }
  owed_ = false;
  int rc = StatusAnswer();
  if (rc == VORN_OK) return Owed::kAnswered;
  // A transport failure has closed the socket already.
  if (!open()) return Owed::kLost;
  awaiting_login_ = true;
  LogMessage(
      "VornProxyApi: the server refused streamed writes (status %d); they wait for a "
      "login.\n",
      rc);
  return Owed::kRefused;
}

Link::Owed Link::TakeSettled() {
  const Owed settled = settled_;
  settled_ = Owed::kNone;
  return settled;
}

int Link::AnswerArrived() {
  if (framer_.holding() || offline_) return 1;
  long n = SocketReceiveNow(socket_, framer_.Space(kReceiveChunk), kReceiveChunk);
  if (n > 0) {
    framer_.Commit(static_cast<size_t>(n));
    return 1;
  }
  if (n == 0) return 0;
  Fail();
  return -1;
}

}  // namespace vorn
