// POSIX implementation of the socket primitives.
#ifndef _WIN32

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net.h"

namespace vorn::platform {

// Sockets need no process-wide start or stop on POSIX, so both calls do nothing and starting
// always reports success.
bool StartSocketLibrary() { return true; }
void StopSocketLibrary() {}

// Only two reasons are mapped: kAccessDenied becomes EACCES and every other NetError becomes
// ECONNRESET, so LastNetError reads back a plain errno.
void SetLastNetError(NetError e) { errno = e == NetError::kAccessDenied ? EACCES : ECONNRESET; }
int LastNetError() { return errno; }
void SetLastNetErrorCode(int code) { errno = code; }

bool ResolveIPv4(const char* host, const char* port, uint8_t* address, size_t* length) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host, port, &hints, &list);
  if (rc != 0 || list == nullptr) {
    // getaddrinfo reports failure through its own EAI_ codes, not errno; only EAI_SYSTEM leaves a
    // meaningful errno, so any other failure is turned into EHOSTUNREACH for the caller.
    if (rc != EAI_SYSTEM) errno = EHOSTUNREACH;
    return false;
  }
  // Only the first result is ever tried.
  size_t n = list->ai_addrlen < kAddressBufferSize ? list->ai_addrlen : kAddressBufferSize;
  // At most kAddressBufferSize bytes are copied, and *length gives the count actually copied, so
  // that count is what the caller passes to connect.
  std::memcpy(address, list->ai_addr, n);
  *length = n;
  ::freeaddrinfo(list);
  return true;
}

bool LocalHostName(char* out, size_t size) {
  char name[260] = {};
  // One byte is held back so the name stays terminated even if gethostname fills the buffer
  // without a terminator.
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  // The canonical name replaces the short name only when resolution succeeds; otherwise the short
  // name is returned, so the function succeeds whenever gethostname does.
  if (::getaddrinfo(name, nullptr, &hints, &list) == 0 && list != nullptr) {
    if (list->ai_canonname != nullptr) {
      std::strncpy(name, list->ai_canonname, sizeof name - 1);
      name[sizeof name - 1] = '\0';
    }
    ::freeaddrinfo(list);
  }
  // The copy is cut to size - 1 bytes to leave room for the terminator: a 20-character name given
  // a 16-byte buffer keeps 15 characters.
  size_t n = ::strnlen(name, size - 1);
  std::memcpy(out, name, n);
  out[n] = '\0';
  return true;
}

SocketHandle OpenStreamSocket() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return kInvalidSocket;
  int one = 1;
  // Requests are written whole; waiting for more bytes only adds latency.
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

bool ConnectWithTimeout(SocketHandle s, const uint8_t* address, size_t length, int timeout_ms) {
  int flags = ::fcntl(s, F_GETFL, 0);
  // The socket is non-blocking only for the connect, so that poll can bound the wait; the saved
  // flags are put back on success.
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  int rc = ::connect(s, reinterpret_cast<const sockaddr*>(address), static_cast<socklen_t>(length));
  if (rc != 0 && errno != EINPROGRESS) return false;
  if (rc != 0) {
    pollfd p{s, POLLOUT, 0};
    int ready;
    do {
      // Writability marks the end of the pending connect, whether it succeeded or failed.
      ready = ::poll(&p, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (ready < 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds the connect's outcome; a nonzero value such as ECONNREFUSED is moved into
    // errno, where LastNetError finds it.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    if (err != 0) {
      errno = err;
      return false;
    }
  }
  return ::fcntl(s, F_SETFL, flags) == 0;
}

void ShutdownAndClose(SocketHandle s) {
  if (s == kInvalidSocket) return;
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

// It reads errno, so it means something only right after a failed ReceiveSome or SendSome.
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

void Shutdown(SocketHandle s) {
  if (s != kInvalidSocket) ::shutdown(s, SHUT_RDWR);
}

static Wait WaitFor(SocketHandle s, short events, int timeout_ms) {
  pollfd p{s, events, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return Wait::kTimeout;
  if (ready < 0) return Wait::kError;
  // Hang-up or error still lets the next call report what happened.
  return Wait::kReady;
}

Wait WaitReadable(SocketHandle s, int timeout_ms) { return WaitFor(s, POLLIN, timeout_ms); }
Wait WaitWritable(SocketHandle s, int timeout_ms) { return WaitFor(s, POLLOUT, timeout_ms); }

long ReceiveSome(SocketHandle s, void* buf, size_t len) {
  ssize_t n;
  do {
    // MSG_DONTWAIT makes the call non-blocking whatever the socket's mode; -1 with WouldBlock
    // means wait again, and 0 means the peer ended the stream.
    n = ::recv(s, buf, len, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long SendSome(SocketHandle s, const void* buf, size_t len) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process; fewer than len bytes may be sent.
    n = ::send(s, buf, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

}  // namespace vorn::platform

#endif  // _WIN32
