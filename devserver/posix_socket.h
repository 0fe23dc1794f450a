// The devserver's few socket calls (Linux, IPv4 loopback or a given IPv4
// address), shared with the scripted peer of the tests. Everything that
// touches the OS socket API sits in this pair of files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::dev {

// A listening TCP socket. Port 0 picks a free port; port() reports the one
// the OS chose.
class Listener {
 public:
  Listener() = default;
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds host (a dotted IPv4 address) and port and listens. False, with a
  // message in *error, when that fails.
  bool Open(const std::string& host, uint16_t port, std::string* error);
  // Accepts one connection; -1 when none could be taken.
  int Accept();
  void Close();

  int fd() const { return fd_; }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A self-pipe that wakes a thread blocked in WaitReadable. Notify() may be
// called from any thread; the pipe stays readable until Drain().
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  void Notify();
  void Drain();
  int fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

enum class WaitResult { kReady, kWoken, kTimeout };

// Waits until fd has bytes (or the end of the stream) to read, the wake pipe
// is notified, or the timeout passes. A negative timeout waits without limit.
WaitResult WaitReadable(int fd, const WakePipe& wake, std::chrono::milliseconds timeout);
// Waits until the other side of fd has shut down or closed, without reading
// (pending bytes stay where they are), or as WaitReadable.
WaitResult WaitHangup(int fd, const WakePipe& wake, std::chrono::milliseconds timeout);

// Connects to host:port (dotted IPv4); -1 on failure.
int ConnectTo(const std::string& host, uint16_t port);

// recv() that retries on EINTR: > 0 bytes read, 0 end of stream, -1 error.
long ReceiveSome(int fd, void* buf, size_t size);

// Sends every byte; false on any error. Never raises SIGPIPE.
bool SendAll(int fd, const void* data, size_t size);

// Shuts both directions down: a thread blocked in recv() on fd returns 0,
// and the other side sees the end of the stream. The fd stays open.
void ShutdownSocket(int fd);

void CloseSocket(int fd);

}  // namespace vorn::dev
