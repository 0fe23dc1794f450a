// Operating-system socket primitives. Everything the library does on the
// network goes through these few calls, so that a Winsock build can sit
// beside the POSIX one (net_posix.cc) without touching the rest.
#pragma once

#include <cstddef>
#include <cstdint>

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
// starts Winsock 2.2 and prints the library's start message.
bool StartSocketLibrary();
void StopSocketLibrary();

// The thread's last error: errno on POSIX. Windows codes that the library
// itself sets are given by their meaning.
enum class NetError { kAccessDenied, kConnectionReset };
void SetLastNetError(NetError e);
int LastNetError();
void SetLastNetErrorCode(int code);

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
// One receive/send call that never blocks. Returns bytes moved, 0 for an
// orderly close on receive, -1 on error (last error set; WouldBlock() tells
// that nothing could move yet). Sending never raises SIGPIPE.
long ReceiveSome(SocketHandle s, void* buf, size_t len);
long SendSome(SocketHandle s, const void* buf, size_t len);
bool WouldBlock();

}  // namespace vorn::platform
