// The socket primitives, once for Winsock 2.2 and POSIX sockets.
#include "platform/net.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/socket_api.h"

namespace vorn::platform {

// ---------------------------------------------------------------------------
// The socket library

namespace {
#ifdef _WIN32
std::mutex g_library_mu;  // serialises starting and stopping Winsock
#endif
std::atomic<bool> g_library_started{false};
std::atomic<MessageSink> g_message_sink{nullptr};
}  // namespace

void SetMessageSink(MessageSink sink) { g_message_sink = sink; }

#ifdef _WIN32

bool StartSocketLibrary() {
  std::lock_guard<std::mutex> lock(g_library_mu);
  // The start message is part of the library's documented output.
  constexpr char kStartMessage[] = "MAKEWORD(2,2) \n";
  if (MessageSink sink = g_message_sink.load()) {
    sink(kStartMessage);
  } else {
    std::fputs(kStartMessage, stdout);
    std::fflush(stdout);
  }
  WSADATA data;
  const bool ok = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  // Each successful start is one reference; clean a second one up at once.
  if (ok && g_library_started.exchange(true)) ::WSACleanup();
  return ok;
}

void StopSocketLibrary() {
  std::lock_guard<std::mutex> lock(g_library_mu);
  if (g_library_started.exchange(false)) ::WSACleanup();
}

#else

bool StartSocketLibrary() {
  g_library_started = true;
  return true;
}

void StopSocketLibrary() { g_library_started = false; }

#endif

void EnsureSocketLibrary() {
  if (!g_library_started.load()) StartSocketLibrary();
}

// ---------------------------------------------------------------------------
// Errors

void SetLastNetError(NetError e) {
  sys::SetErrorCode(e == NetError::kAccessDenied ? sys::kAccessDenied : sys::kConnectionReset);
}
int LastNetError() { return sys::ErrorCode(); }
void SetLastNetErrorCode(int code) { sys::SetErrorCode(code); }

const char* NetErrorText(int code, char* buf, size_t size) {
  switch (code) {
    case sys::kRefused:
      return "refused (nothing listens on that port)";
    case sys::kTimedOut:
      return "timed out";
    case sys::kNetUnreachable:
    case sys::kHostUnreachable:
      return "unreachable";
    case sys::kConnectionReset:
      return "reset by the peer";
    case sys::kAddressInUse:
      return "address already in use";
    case sys::kAddressNotHere:
      return "address not available on this machine";
    case sys::kAccessDenied:
      return "permission denied";
    default:
      std::snprintf(buf, size, "error %d", code);
      return buf;
  }
}
bool WouldBlock() { return sys::WouldBlockCode(sys::ErrorCode()); }

// ---------------------------------------------------------------------------
// Waiting

namespace sys {

#ifdef _WIN32

int WaitAny(WaitSet* sets, int n, int timeout_ms) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  for (int i = 0; i < n; ++i) {
    sets[i].ready = false;
    if (sets[i].read) FD_SET(Native(sets[i].socket), &readable);
    // A failed non-blocking connect shows in the exception set, not as writable.
    if (sets[i].write) FD_SET(Native(sets[i].socket), &writable);
    FD_SET(Native(sets[i].socket), &failed);
  }
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  int rc = ::select(0, &readable, &writable, &failed, timeout_ms < 0 ? nullptr : &tv);
  if (rc <= 0) return rc < 0 ? -1 : 0;
  for (int i = 0; i < n; ++i) {
    const SOCKET s = Native(sets[i].socket);
    sets[i].ready = FD_ISSET(s, &readable) || FD_ISSET(s, &writable) || FD_ISSET(s, &failed);
  }
  return 1;
}

#else

int WaitAny(WaitSet* sets, int n, int timeout_ms) {
  pollfd fds[4];
  if (n > 4) return -1;
  for (int i = 0; i < n; ++i) {
    short events = 0;
    if (sets[i].read) events |= POLLIN;
    if (sets[i].write) events |= POLLOUT;
    fds[i] = pollfd{sets[i].socket, events, 0};
  }
  int rc;
  do {
    rc = ::poll(fds, static_cast<nfds_t>(n), timeout_ms);
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0) return rc < 0 ? -1 : 0;
  // Hang-up and error come without being asked for; the next call reports them.
  for (int i = 0; i < n; ++i) sets[i].ready = fds[i].revents != 0;
  return 1;
}

#endif

}  // namespace sys

namespace {

// A socket shut down here while the wait runs counts as ready: the next call
// on it fails at once. Where the system's wait does not see that shutdown,
// the wait goes in slices and asks between them.
Wait WaitFor(SocketHandle s, bool read, bool write, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const bool sliced = sys::kShutdownCheckMs >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int left_ms = timeout_ms;  // negative: no limit
  for (;;) {
    const bool last = !sliced || (left_ms >= 0 && left_ms <= sys::kShutdownCheckMs);
    sys::WaitSet set{s, read, write};
    const int rc = sys::WaitAny(&set, 1, last ? left_ms : sys::kShutdownCheckMs);
    if (rc != 0) return rc < 0 ? Wait::kError : Wait::kReady;
    if (sys::ShutDownHere(s)) return Wait::kReady;
    if (last) return Wait::kTimeout;
    if (left_ms >= 0) {
      left_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
    }
  }
}

}  // namespace

Wait WaitReadable(SocketHandle s, int timeout_ms) { return WaitFor(s, true, false, timeout_ms); }
Wait WaitWritable(SocketHandle s, int timeout_ms) { return WaitFor(s, false, true, timeout_ms); }
Wait WaitReadableOrWritable(SocketHandle s, int timeout_ms) {
  return WaitFor(s, true, true, timeout_ms);
}

// ---------------------------------------------------------------------------
// The client side

bool ResolveIPv4(const char* host, const char* port, uint8_t* address, size_t* length) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host, port, &hints, &list);
  if (rc != 0 || list == nullptr) {
#ifdef _WIN32
    sys::SetErrorCode(rc != 0 ? rc : sys::kHostUnreachable);
#else
    if (rc != EAI_SYSTEM) errno = EHOSTUNREACH;
#endif
    return false;
  }
  // Only the first result is ever tried.
  size_t n = list->ai_addrlen < kAddressBufferSize ? list->ai_addrlen : kAddressBufferSize;
  std::memcpy(address, list->ai_addr, n);
  *length = n;
  ::freeaddrinfo(list);
  return true;
}

bool LocalHostName(char* out, size_t size) {
  char name[260] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &list) == 0 && list != nullptr) {
    if (list->ai_canonname != nullptr) {
      std::strncpy(name, list->ai_canonname, sizeof name - 1);
      name[sizeof name - 1] = '\0';
    }
    ::freeaddrinfo(list);
  }
  size_t n = ::strnlen(name, size - 1);
  std::memcpy(out, name, n);
  out[n] = '\0';
  return true;
}

namespace {

// Requests are written whole; waiting for more bytes only adds latency.
void SetNoDelay(SocketHandle s) {
  int one = 1;
  ::setsockopt(sys::Native(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);
}

}  // namespace

SocketHandle OpenStreamSocket() {
  EnsureSocketLibrary();
  SocketHandle s = sys::NewSocket(AF_INET, SOCK_STREAM);
  if (s != kInvalidSocket) SetNoDelay(s);
  return s;
}

namespace {

bool ConnectedToItself(SocketHandle s) {
  sockaddr_in local{}, peer{};
  sys::AddressLength local_length = sizeof local, peer_length = sizeof peer;
  if (::getsockname(sys::Native(s), reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
      ::getpeername(sys::Native(s), reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
    return false;
  }
  return local.sin_family == AF_INET && peer.sin_family == AF_INET &&
         local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

}  // namespace

bool ConnectWithTimeout(SocketHandle s, const uint8_t* address, size_t length, int timeout_ms) {
  if (!sys::SetNonBlocking(s, true)) return false;
  int rc = ::connect(sys::Native(s), reinterpret_cast<const sockaddr*>(address),
                     static_cast<sys::AddressLength>(length));
  if (rc != 0 && !sys::ConnectPendingCode(sys::ErrorCode())) return false;
  if (rc != 0) {
    sys::WaitSet set{s, false, true};
    int ready = sys::WaitAny(&set, 1, timeout_ms);
    if (ready == 0) {
      sys::SetErrorCode(sys::kTimedOut);
      return false;
    }
    if (ready < 0) return false;
    int err = 0;
    sys::AddressLength len = sizeof err;
    if (::getsockopt(sys::Native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) !=
        0) {
      return false;
    }
    if (err != 0) {
      sys::SetErrorCode(err);
      return false;
    }
  }
  // A connect to a port of this machine where nobody listens can meet
  // itself: the system may pick that very port as the local end, and the
  // socket is then connected to itself, echoing every request back as its
  // answer and holding the port a server restarting there needs.
  if (ConnectedToItself(s)) {
    sys::SetErrorCode(sys::kConnectionReset);
    return false;
  }
  // The socket stays non-blocking: every send and receive tries first and
  // waits for readiness only when nothing could move (Winsock has no
  // per-call flag for that).
  return true;
}

void ShutdownAndClose(SocketHandle s) {
  if (s == kInvalidSocket) return;
  ::shutdown(sys::Native(s), sys::kShutBoth);
  sys::Close(s);
}

void Shutdown(SocketHandle s) {
  if (s != kInvalidSocket) ::shutdown(sys::Native(s), sys::kShutBoth);
}

void CloseSocket(SocketHandle s) {
  if (s != kInvalidSocket) sys::Close(s);
}

long ReceiveSome(SocketHandle s, void* buf, size_t len) {
  long n;
  do {
    n = ::recv(sys::Native(s), static_cast<char*>(buf), static_cast<int>(len), 0);
  } while (n < 0 && sys::InterruptedCode(sys::ErrorCode()));
  return n;
}

long SendSome(SocketHandle s, const void* buf, size_t len) {
  long n;
  do {
    n = ::send(sys::Native(s), static_cast<const char*>(buf), static_cast<int>(len),
               sys::kNoSignal);
  } while (n < 0 && sys::InterruptedCode(sys::ErrorCode()));
  return n;
}

long SendSome(SocketHandle s, const void* buf, size_t len, const void* next, size_t next_len) {
  long n;
  do {
    n = sys::SendPair(s, buf, len, next, next_len);
  } while (n < 0 && sys::InterruptedCode(sys::ErrorCode()));
  return n;
}

// ---------------------------------------------------------------------------
// Blocking sockets for the devserver and the test peers

namespace {

bool ParseAddress(const std::string& host, uint16_t port, sockaddr_in* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  addr->sin_port = htons(port);
  return ::inet_pton(AF_INET, host.c_str(), &addr->sin_addr) == 1;
}

std::string ErrorText(const char* what) {
  char buf[32];
  return std::string(what) + ": " + NetErrorText(sys::ErrorCode(), buf, sizeof buf);
}

}  // namespace

Waker::Waker() {
  EnsureSocketLibrary();
  socket_ = sys::NewSocket(AF_INET, SOCK_DGRAM);
  sockaddr_in addr;
  ParseAddress("127.0.0.1", 0, &addr);
  sys::AddressLength len = sizeof addr;
  const auto* a = reinterpret_cast<sockaddr*>(&addr);
  if (socket_ == kInvalidSocket || ::bind(sys::Native(socket_), a, sizeof addr) != 0 ||
      ::getsockname(sys::Native(socket_), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::connect(sys::Native(socket_), a, sizeof addr) != 0 || !sys::SetNonBlocking(socket_, true)) {
    CloseSocket(socket_);
    socket_ = kInvalidSocket;
  }
}

Waker::~Waker() { CloseSocket(socket_); }

void Waker::Notify() {
  char b = 1;
  // A full queue is already readable, so a failed send loses nothing.
  ::send(sys::Native(socket_), &b, 1, sys::kNoSignal);
}

void Waker::Drain() {
  char buf[64];
  while (::recv(sys::Native(socket_), buf, sizeof buf, 0) > 0) {
  }
}

Listener::~Listener() { Close(); }

bool Listener::Open(const std::string& host, uint16_t port, std::string* error) {
  Close();
  EnsureSocketLibrary();
  std::string message;
  sockaddr_in addr;
  if (!ParseAddress(host, port, &addr)) {
    message = "not an IPv4 address: " + host;
  } else if (SocketHandle s = sys::NewSocket(AF_INET, SOCK_STREAM); s == kInvalidSocket) {
    message = ErrorText("socket");
  } else {
#ifndef _WIN32
    // Windows lets a second listener share the port with this option; there,
    // the default already allows a quick restart on the same port.
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
    sys::AddressLength len = sizeof addr;
    if (::bind(sys::Native(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(sys::Native(s), SOMAXCONN) != 0 ||
        ::getsockname(sys::Native(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      message = ErrorText(("listen on " + host).c_str());
      sys::Close(s);
    } else {
      socket_ = s;
      port_ = ntohs(addr.sin_port);
      return true;
    }
  }
  if (error) *error = message;
  return false;
}

SocketHandle Listener::Accept() {
  for (;;) {
    auto s = ::accept(sys::Native(socket_), nullptr, nullptr);
#ifdef _WIN32
    if (s == INVALID_SOCKET) return kInvalidSocket;
    SocketHandle h = static_cast<SocketHandle>(s);
#else
    if (s < 0 && errno == EINTR) continue;
    if (s < 0) return kInvalidSocket;
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    SocketHandle h = s;
#endif
    SetNoDelay(h);
    return h;
  }
}

void Listener::Close() {
  CloseSocket(socket_);
  socket_ = kInvalidSocket;
}

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, or -1 (no limit) when `forever`.
int MillisLeft(bool forever, Clock::time_point deadline) {
  if (forever) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The end of the stream (or an error) is next on s, seen without reading.
bool PeekSeesEnd(SocketHandle s) {
  // Called once the socket is readable, so even a blocking peek returns at once.
  char b;
  long n = ::recv(sys::Native(s), &b, 1, MSG_PEEK);
  return n <= 0;
}

WaitResult WaitSocketOrWoken(SocketHandle s, const Waker& wake, std::chrono::milliseconds timeout,
                             bool hangup) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration{} : timeout);
  bool watch_socket = true;
  for (;;) {
    sys::WaitSet sets[2] = {{wake.handle(), true, false}, {s, true, false}};
    const int n = watch_socket ? 2 : 1;
    int rc = sys::WaitAny(sets, n, MillisLeft(forever, deadline));
    if (rc < 0) return WaitResult::kReady;  // let the caller's next call see the error
    if (sets[0].ready) return WaitResult::kWoken;
    if (n == 2 && sets[1].ready) {
      if (!hangup || PeekSeesEnd(s)) return WaitResult::kReady;
      // Bytes wait unread and hide whatever follows them: only the waker or
      // the timeout can end this wait now.
      watch_socket = false;
    }
    if (!forever && Clock::now() >= deadline) return WaitResult::kTimeout;
  }
}

}  // namespace

WaitResult WaitReadableOrWoken(SocketHandle s, const Waker& wake,
                               std::chrono::milliseconds timeout) {
  return WaitSocketOrWoken(s, wake, timeout, false);
}

#ifdef _WIN32

WaitResult WaitHangupOrWoken(SocketHandle s, const Waker& wake, std::chrono::milliseconds timeout) {
  return WaitSocketOrWoken(s, wake, timeout, true);
}

#else

WaitResult WaitHangupOrWoken(SocketHandle s, const Waker& wake, std::chrono::milliseconds timeout) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration{} : timeout);
  for (;;) {
    pollfd fds[2] = {{s, POLLRDHUP, 0}, {wake.handle(), POLLIN, 0}};
    int n = ::poll(fds, 2, MillisLeft(forever, deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WaitResult::kReady;
    if (fds[1].revents) return WaitResult::kWoken;
    // POLLHUP and POLLERR come without being asked for.
    if (fds[0].revents) return WaitResult::kReady;
    if (!forever && Clock::now() >= deadline) return WaitResult::kTimeout;
  }
}

#endif

SocketHandle ConnectTo(const std::string& host, uint16_t port) {
  EnsureSocketLibrary();
  sockaddr_in addr;
  if (!ParseAddress(host, port, &addr)) return kInvalidSocket;
  SocketHandle s = sys::NewSocket(AF_INET, SOCK_STREAM);
  if (s == kInvalidSocket) return kInvalidSocket;
  int rc;
  do {
    rc = ::connect(sys::Native(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && sys::InterruptedCode(sys::ErrorCode()));
  if (rc != 0) {
    sys::Close(s);
    return kInvalidSocket;
  }
  SetNoDelay(s);
  return s;
}

long ReceiveBlocking(SocketHandle s, void* buf, size_t size) {
  long n;
  do {
    n = ::recv(sys::Native(s), static_cast<char*>(buf), static_cast<int>(size), 0);
  } while (n < 0 && sys::InterruptedCode(sys::ErrorCode()));
  return n;
}

bool SendAll(SocketHandle s, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    long n = ::send(sys::Native(s), p, static_cast<int>(size), sys::kNoSignal);
    if (n < 0 && sys::InterruptedCode(sys::ErrorCode())) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long SendWithin(SocketHandle s, const void* data, size_t size, std::chrono::milliseconds timeout) {
  const Wait w = WaitWritable(s, static_cast<int>(timeout.count()));
  if (w == Wait::kTimeout) return 0;
  if (w == Wait::kError) return -1;
  long n;
  do {
    n = ::send(sys::Native(s), static_cast<const char*>(data), static_cast<int>(size),
               sys::kNoSignal | sys::kDontWait);
  } while (n < 0 && sys::InterruptedCode(sys::ErrorCode()));
  if (n < 0 && WouldBlock()) return 0;
  return n == 0 ? -1 : n;
}

}  // namespace vorn::platform
