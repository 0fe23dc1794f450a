#include "transport/socket.h"

#include <cstring>

namespace vorn {
namespace {

std::atomic<int> g_readiness_wait_ms{kReadinessWaitMs};
std::atomic<int> g_connect_timeout_ms{kConnectTimeoutMs};

// 1 when the socket is ready, else the result of the send or receive: 0 for
// a timed-out wait, -1 for an error.
long ReadyResult(platform::Wait w) {
  switch (w) {
    case platform::Wait::kReady:
      return 1;
    case platform::Wait::kTimeout:
      return 0;
    case platform::Wait::kError:
      break;
  }
  return -1;
}

}  // namespace

void SetReadinessWaitForTesting(int ms) { g_readiness_wait_ms = ms; }
void SetConnectTimeoutForTesting(int ms) { g_connect_timeout_ms = ms; }
int ReadinessWaitMs() { return g_readiness_wait_ms.load(); }

bool SocketResolve(const char* host, const char* port, uint8_t* address, size_t* length) {
  char local[260];
  if (host == nullptr || host[0] == '\0') {
    if (!platform::LocalHostName(local, sizeof local)) return false;
    host = local;
  }
  if (port == nullptr || port[0] == '\0') port = "0";
  return platform::ResolveIPv4(host, port, address, length);
}

bool SocketConnect(SocketVar& var, const char* host, const char* port, std::string* why,
                   int timeout_ms) {
  auto fail = [why](const char* text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (var.load() != platform::kInvalidSocket) {
    platform::SetLastNetError(platform::NetError::kAccessDenied);
    return fail("a socket is already open");
  }
  // A name that does not resolve is a failed connect. Connecting to the
  // zeroed address instead would "succeed" on Linux (AF_UNSPEC dissolves the
  // association) and leave an unconnected socket looking connected.
  uint8_t address[platform::kAddressBufferSize] = {};
  size_t length = sizeof address;
  if (!SocketResolve(host, port, address, &length)) {
    return fail("the host name does not resolve to an IPv4 address");
  }
  platform::SocketHandle s = platform::OpenStreamSocket();
  if (s == platform::kInvalidSocket) return fail("no socket could be opened");
  if (timeout_ms <= 0) timeout_ms = g_connect_timeout_ms.load();
  if (!platform::ConnectWithTimeout(s, address, length, timeout_ms)) {
    int err = platform::LastNetError();
    platform::ShutdownAndClose(s);
    platform::SetLastNetErrorCode(err);
    char buf[32];
    return fail(platform::NetErrorText(err, buf, sizeof buf));
  }
  platform::SocketHandle expected = platform::kInvalidSocket;
  if (!var.compare_exchange_strong(expected, s)) {
    // Another connect won the race; keep its socket.
    platform::ShutdownAndClose(s);
    platform::SetLastNetError(platform::NetError::kAccessDenied);
    return fail("a socket is already open");
  }
  return true;
}

void SocketClose(SocketVar& var) {
  platform::ShutdownAndClose(var.exchange(platform::kInvalidSocket));
}

void SocketShutdown(SocketVar& var) {
  platform::SocketHandle s = var.load();
  if (s != platform::kInvalidSocket) platform::Shutdown(s);
}

namespace {

// One send or receive: tried at once, and only when nothing can move yet
// after a readiness wait, so a ready socket costs one call. Returns the bytes
// moved, 0 for a timed-out wait, -1 on error, or what `io` gives otherwise.
template <class Io>
long TryThenWait(platform::SocketHandle s, platform::Wait (*wait)(platform::SocketHandle, int),
                 int wait_ms, Io io) {
  long n = io();
  if (n >= 0 || !platform::WouldBlock()) return n;
  long ready = ReadyResult(wait(s, wait_ms > 0 ? wait_ms : ReadinessWaitMs()));
  if (ready <= 0) return ready;
  n = io();
  // A wake-up with nothing to move counts as a wait that timed out.
  return n < 0 && platform::WouldBlock() ? 0 : n;
}

}  // namespace

long SocketReceive(SocketVar& var, void* buf, uint32_t len, int wait_ms) {
  platform::SocketHandle s = var.load();
  if (s == platform::kInvalidSocket || buf == nullptr || len == 0) return -1;
  long n = TryThenWait(s, platform::WaitReadable, wait_ms, [&]() -> long {
    long got = platform::ReceiveSome(s, buf, len);
    if (got != 0) return got;
    // The peer closed the connection.
    platform::SetLastNetError(platform::NetError::kConnectionReset);
    return -1;
  });
  return n < 0 ? -1 : n;
}

long SocketReceiveNow(SocketVar& var, void* buf, uint32_t len) {
  platform::SocketHandle s = var.load();
  if (s == platform::kInvalidSocket || buf == nullptr || len == 0) return -1;
  long got = platform::ReceiveSome(s, buf, len);
  if (got > 0) return got;
  if (got < 0 && platform::WouldBlock()) return 0;
  if (got == 0) platform::SetLastNetError(platform::NetError::kConnectionReset);
  return -1;
}

long SocketSendNow(SocketVar& var, const void* buf, uint32_t len) {
  platform::SocketHandle s = var.load();
  if (s == platform::kInvalidSocket || buf == nullptr) return -1;
  long sent = platform::SendSome(s, buf, len);
  if (sent >= 0) return sent;
  return platform::WouldBlock() ? 0 : -1;
}

long SocketWaitEither(SocketVar& var, int wait_ms) {
  platform::SocketHandle s = var.load();
  if (s == platform::kInvalidSocket) return -1;
  return ReadyResult(
      platform::WaitReadableOrWritable(s, wait_ms > 0 ? wait_ms : ReadinessWaitMs()));
}

long SocketSend(SocketVar& var, const void* buf, uint32_t len, const void* next, uint32_t next_len,
                int wait_ms) {
  platform::SocketHandle s = var.load();
  if (s == platform::kInvalidSocket || (buf == nullptr && len != 0)) return -1;
  if (next == nullptr) next_len = 0;
  long n = TryThenWait(s, platform::WaitWritable, wait_ms, [&] {
    return next_len == 0 ? platform::SendSome(s, buf, len)
                         : platform::SendSome(s, buf, len, next, next_len);
  });
  return n < 0 ? -1 : n;
}

}  // namespace vorn
