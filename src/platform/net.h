// Operating-system socket primitives. Everything the library, the devserver
// and the test peers do on the network goes through these few calls; net.cc
// spells them once over Winsock 2.2 and POSIX sockets (socket_api.h holds
// where the two differ).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::platform {

#ifdef _WIN32
using SocketHandle = uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~static_cast<SocketHandle>(0);
#else
using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
#endif

// Address buffer large enough for any socket address.
inline constexpr size_t kAddressBufferSize = 128;

// Starts the socket library. A no-op that succeeds on POSIX; on Windows it
// prints the library's start message and starts Winsock 2.2, recording
// whether that worked. Stop cleans Winsock up when it was started.
bool StartSocketLibrary();
void StopSocketLibrary();
// Starts the socket library unless it is running: the DLL starts it when it
// is loaded, statically linked programs at their first socket.
void EnsureSocketLibrary();
// Where the start message goes: the library's message routing registers
// itself here (it sits above this layer); until then it goes to standard
// output.
using MessageSink = void (*)(const char* text);
void SetMessageSink(MessageSink sink);

// The thread's last error: errno on POSIX. Windows codes that the library
// itself sets are given by their meaning.
enum class NetError { kAccessDenied, kConnectionReset };
void SetLastNetError(NetError e);
int LastNetError();
void SetLastNetErrorCode(int code);
// A last-error code in words (refused, timed out, unreachable, reset, address
// already in use, ...); "error N" for the rest. Static text, or `buf`.
const char* NetErrorText(int code, char* buf, size_t size);

// IPv4 lookup with the address-configured flag. Copies the first result's
// address (its full length, at most kAddressBufferSize) into `address`.
bool ResolveIPv4(const char* host, const char* port, uint8_t* address, size_t* length);
// This machine's host name, its official name where the resolver knows one;
// cut to fit `size` with its NUL.
bool LocalHostName(char* out, size_t size);

// A new IPv4 stream socket, or kInvalidSocket.
SocketHandle OpenStreamSocket();
// Connects within timeout_ms (a blocking connect otherwise has no bound).
bool ConnectWithTimeout(SocketHandle s, const uint8_t* address, size_t length, int timeout_ms);
void ShutdownAndClose(SocketHandle s);
// Shuts both directions down, waking blocked calls; the handle stays open.
void Shutdown(SocketHandle s);

enum class Wait { kReady, kTimeout, kError };
// Waits until the socket can be read (or written) for at most timeout_ms.
Wait WaitReadable(SocketHandle s, int timeout_ms);
Wait WaitWritable(SocketHandle s, int timeout_ms);
// Waits until the socket can be read or written, whichever comes first; the
// next calls tell which.
Wait WaitReadableOrWritable(SocketHandle s, int timeout_ms);
// One receive/send call that never blocks. Returns bytes moved, 0 for an
// orderly close on receive, -1 on error (last error set; WouldBlock() tells
// that nothing could move yet). Sending never raises SIGPIPE.
long ReceiveSome(SocketHandle s, void* buf, size_t len);
long SendSome(SocketHandle s, const void* buf, size_t len);
// The same from two buffers, `buf` and then `next`, in one call: a short
// packet behind a long run leaves with it rather than in a send of its own.
long SendSome(SocketHandle s, const void* buf, size_t len, const void* next, size_t next_len);
bool WouldBlock();

// ---------------------------------------------------------------------------
// Blocking sockets for the devserver and the test peers.

// Wakes a thread blocked in WaitReadableOrWoken or WaitHangupOrWoken. Notify()
// may be called from any thread; the waker stays signalled until Drain().
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  void Notify();
  void Drain();
  SocketHandle handle() const { return socket_; }

 private:
  // A datagram socket bound to the loopback address that sends itself one
  // byte: unlike a pipe, Winsock can wait on it together with a socket.
  SocketHandle socket_ = kInvalidSocket;
};

// A listening TCP socket. Port 0 picks a free port; port() reports the one
// the OS chose.
class Listener {
 public:
  Listener() = default;
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds host (a dotted IPv4 address) and port and listens. False, with a
  // message in *error when error is given, when that fails.
  bool Open(const std::string& host, uint16_t port, std::string* error);
  // Accepts one connection (with Nagle's timer off); kInvalidSocket when none
  // could be taken.
  SocketHandle Accept();
  void Close();

  SocketHandle handle() const { return socket_; }
  uint16_t port() const { return port_; }

 private:
  SocketHandle socket_ = kInvalidSocket;
  uint16_t port_ = 0;
};

enum class WaitResult { kReady, kWoken, kTimeout };

// Waits until s has bytes (or the end of the stream) to read, the waker is
// notified, or the timeout passes. A negative timeout waits without limit.
WaitResult WaitReadableOrWoken(SocketHandle s, const Waker& wake,
                               std::chrono::milliseconds timeout);
// Waits until the other side of s has shut down or closed, without reading
// (pending bytes stay where they are), or as WaitReadableOrWoken. Winsock
// has no hang-up event: there a peek looks for the end of the stream, and a
// close behind bytes not yet read is not seen (the wait then ends only by the
// waker or the timeout).
WaitResult WaitHangupOrWoken(SocketHandle s, const Waker& wake, std::chrono::milliseconds timeout);

// Connects to host:port (dotted IPv4) and waits as long as the connect takes;
// kInvalidSocket on failure.
SocketHandle ConnectTo(const std::string& host, uint16_t port);
// Blocks until bytes arrive: > 0 bytes read, 0 end of stream, -1 error.
long ReceiveBlocking(SocketHandle s, void* buf, size_t size);
// Sends every byte, blocking; false on any error. Never raises SIGPIPE.
bool SendAll(SocketHandle s, const void* data, size_t size);
// Sends what the socket takes once it can take something, waiting at most
// `timeout` for that: bytes sent, 0 when nothing could leave in time, -1 on
// error. The socket stays blocking for its other users (a reader on another
// thread). Never raises SIGPIPE.
long SendWithin(SocketHandle s, const void* data, size_t size, std::chrono::milliseconds timeout);
// Closes without shutting down first.
void CloseSocket(SocketHandle s);

}  // namespace vorn::platform
