// The socket layer: connect, resolve, bounded-wait send and receive, close.
//
// The socket variable is owned by the proxy and shared with its background
// threads, so it is an atomic handle: connect installs a new socket only into
// a closed variable (racing connects leave exactly one socket installed and
// close the others), close takes the handle out before closing it.
//
// Every send and receive first waits for readiness, 60 seconds by default;
// a timed-out wait returns 0 and the caller decides when to give up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net.h"

namespace vorn {

using SocketVar = std::atomic<platform::SocketHandle>;

inline constexpr int kReadinessWaitMs = 60000;
// A blocking connect has no bound of its own; ours gives up after this long
// so that a reconnect attempt on an unreachable address never holds up stop.
inline constexpr int kConnectTimeoutMs = 10000;

// Test hooks: shorten the readiness wait and the connect timeout.
void SetReadinessWaitForTesting(int ms);
void SetConnectTimeoutForTesting(int ms);
int ReadinessWaitMs();

// Connects `var` to host:port. Fails (last error "access denied") when the
// variable already holds a socket; the old socket is left alone. An empty
// host means this machine; an empty port means "0". `why`, when given,
// receives what failed in words (the name does not resolve, refused, timed
// out, ...).
// `timeout_ms` above 0 bounds the connect instead of kConnectTimeoutMs.
bool SocketConnect(SocketVar& var, const char* host, const char* port, std::string* why = nullptr,
                   int timeout_ms = 0);
// Shuts the socket down both ways and closes it; the variable is invalid after.
void SocketClose(SocketVar& var);
// Wakes any thread blocked on the socket without releasing the handle.
void SocketShutdown(SocketVar& var);
bool SocketResolve(const char* host, const char* port, uint8_t* address, size_t* length);

// Bytes received (> 0), 0 when the wait timed out, -1 on error or when the
// peer closed (last error "connection reset"). `wait_ms` above 0 is the
// readiness wait instead of ReadinessWaitMs().
long SocketReceive(SocketVar& var, void* buf, uint32_t len, int wait_ms = 0);
// Bytes already there to receive (> 0), 0 when none are yet (it never
// waits), -1 on error or when the peer closed.
long SocketReceiveNow(SocketVar& var, void* buf, uint32_t len);
// Bytes sent at once (> 0), 0 when the socket takes none yet (it never
// waits), -1 on error.
long SocketSendNow(SocketVar& var, const void* buf, uint32_t len);
// Waits, up to the readiness wait, until the socket can be read or written:
// 1 when it can, 0 when the wait timed out, -1 on error.
long SocketWaitEither(SocketVar& var, int wait_ms = 0);
// Bytes sent (possibly fewer than asked), 0 when the wait timed out, -1 on error.
// `next`, when given, follows `buf` in the same call.
long SocketSend(SocketVar& var, const void* buf, uint32_t len, const void* next = nullptr,
                uint32_t next_len = 0, int wait_ms = 0);

}  // namespace vorn
