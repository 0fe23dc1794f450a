// The few places where Winsock and POSIX sockets differ, as small inline
// helpers, so that net.cc spells every socket operation once for both.
// Private to src/platform.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/net.h"

namespace vorn::platform::sys {

#ifdef _WIN32

using AddressLength = int;
// Winsock has no SIGPIPE to suppress.
inline constexpr int kNoSignal = 0;
// Winsock has no per-call flag: a send it was told may go takes what it can.
inline constexpr int kDontWait = 0;
inline constexpr int kShutBoth = SD_BOTH;
inline constexpr int kAccessDenied = 5;  // ERROR_ACCESS_DENIED
inline constexpr int kConnectionReset = WSAECONNRESET;
inline constexpr int kTimedOut = WSAETIMEDOUT;
inline constexpr int kRefused = WSAECONNREFUSED;
inline constexpr int kNetUnreachable = WSAENETUNREACH;
inline constexpr int kHostUnreachable = WSAEHOSTUNREACH;
inline constexpr int kAddressInUse = WSAEADDRINUSE;
inline constexpr int kAddressNotHere = WSAEADDRNOTAVAIL;

inline int ErrorCode() { return ::WSAGetLastError(); }
inline void SetErrorCode(int code) { ::WSASetLastError(code); }
inline bool WouldBlockCode(int code) { return code == WSAEWOULDBLOCK; }
inline bool ConnectPendingCode(int code) { return code == WSAEWOULDBLOCK; }
inline bool InterruptedCode(int code) { return code == WSAEINTR; }

// A shutdown made here (how a stopping proxy interrupts a call) does not end
// a select that already waits on the socket, and select does not report it
// afterwards either. A wait therefore goes in slices of this length and asks
// between them whether the socket was shut down.
inline constexpr int kShutdownCheckMs = 100;
// True when the socket was shut down here: a receive is then refused at once.
// Only for the library's non-blocking sockets (the peek must not block).
inline bool ShutDownHere(SocketHandle s) {
  char byte;
  return ::recv(static_cast<SOCKET>(s), &byte, 1, MSG_PEEK) == SOCKET_ERROR &&
         ::WSAGetLastError() == WSAESHUTDOWN;
}

inline SocketHandle NewSocket(int family, int type) {
  SOCKET s = ::WSASocketW(family, type, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}
inline int Close(SocketHandle s) { return ::closesocket(static_cast<SOCKET>(s)); }
inline bool SetNonBlocking(SocketHandle s, bool on) {
  u_long mode = on ? 1 : 0;
  return ::ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &mode) == 0;
}
// One send from two buffers in turn: bytes sent, or -1.
inline long SendPair(SocketHandle s, const void* a, size_t a_len, const void* b, size_t b_len) {
  WSABUF parts[2] = {{static_cast<ULONG>(a_len), static_cast<CHAR*>(const_cast<void*>(a))},
                     {static_cast<ULONG>(b_len), static_cast<CHAR*>(const_cast<void*>(b))}};
  DWORD sent = 0;
  if (::WSASend(static_cast<SOCKET>(s), parts, 2, &sent, 0, nullptr, nullptr) != 0) return -1;
  return static_cast<long>(sent);
}

#else

using AddressLength = socklen_t;
inline constexpr int kNoSignal = MSG_NOSIGNAL;
inline constexpr int kDontWait = MSG_DONTWAIT;
inline constexpr int kShutBoth = SHUT_RDWR;
inline constexpr int kAccessDenied = EACCES;
inline constexpr int kConnectionReset = ECONNRESET;
inline constexpr int kTimedOut = ETIMEDOUT;
inline constexpr int kRefused = ECONNREFUSED;
inline constexpr int kNetUnreachable = ENETUNREACH;
inline constexpr int kHostUnreachable = EHOSTUNREACH;
inline constexpr int kAddressInUse = EADDRINUSE;
inline constexpr int kAddressNotHere = EADDRNOTAVAIL;

inline int ErrorCode() { return errno; }
inline void SetErrorCode(int code) { errno = code; }
inline bool WouldBlockCode(int code) { return code == EAGAIN || code == EWOULDBLOCK; }
inline bool ConnectPendingCode(int code) { return code == EINPROGRESS; }
inline bool InterruptedCode(int code) { return code == EINTR; }

// poll() wakes on a shutdown made here: no slices, nothing to ask.
inline constexpr int kShutdownCheckMs = -1;
inline bool ShutDownHere(SocketHandle) { return false; }

inline SocketHandle NewSocket(int family, int type) {
  int s = ::socket(family, type | SOCK_CLOEXEC, 0);
  return s < 0 ? kInvalidSocket : s;
}
inline int Close(SocketHandle s) { return ::close(s); }
inline bool SetNonBlocking(SocketHandle s, bool on) {
  int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0) return false;
  return ::fcntl(s, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}
// One send from two buffers in turn: bytes sent, or -1.
inline long SendPair(SocketHandle s, const void* a, size_t a_len, const void* b, size_t b_len) {
  iovec parts[2] = {{const_cast<void*>(a), a_len}, {const_cast<void*>(b), b_len}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  return ::sendmsg(s, &message, MSG_NOSIGNAL);
}

#endif

// The native handle type the socket calls take.
#ifdef _WIN32
inline SOCKET Native(SocketHandle s) { return static_cast<SOCKET>(s); }
#else
inline int Native(SocketHandle s) { return s; }
#endif

// What one wait is for, and what it found.
struct WaitSet {
  SocketHandle socket = kInvalidSocket;
  bool read = false;   // bytes (or the end of the stream) to read
  bool write = false;  // room to send, or a connect that finished
  bool ready = false;  // out: the socket is ready (or failed: the next call tells)
};

// Waits until one of `n` sockets is ready, for at most timeout_ms (negative:
// no limit). 1 when one is ready, 0 on timeout, -1 on error. Interrupted waits
// are resumed with the time left.
int WaitAny(WaitSet* sets, int n, int timeout_ms);

}  // namespace vorn::platform::sys
