/*
 * Wraps the few Linux socket calls the server and test peers use. Listener binds and accepts IPv4
 * TCP connections. ConnectTo opens the client side, and every socket from either gets TCP_NODELAY.
 * WakePipe is a non-blocking self-pipe. Its read end is polled next to a socket in WaitFor, so
 * another thread can interrupt a wait by calling Notify, and the woken side calls Drain before
 * waiting again. The send and receive helpers retry on EINTR, and SendAll loops over partial
 * sends.
 */
#include "devserver/posix_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::dev {

namespace {

bool ParseAddress(const std::string& host, uint16_t port, sockaddr_in* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  addr->sin_port = htons(port);
  // inet_pton returns 1 only for a valid dotted IPv4 address, so host names are refused.
  return ::inet_pton(AF_INET, host.c_str(), &addr->sin_addr) == 1;
}

// Small request/answer exchanges must not wait for Nagle's timer.
void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

Listener::~Listener() { Close(); }

bool Listener::Open(const std::string& host, uint16_t port, std::string* error) {
  // Closes any earlier socket, so reopening does not leak it.
  Close();
  sockaddr_in addr;
  if (!ParseAddress(host, port, &addr)) {
    *error = "not an IPv4 address: " + host;
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof addr;
  // getsockname reads back the bound address, which is how port 0 learns the port the OS picked.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    *error = std::string("listen on ") + host + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  port_ = ntohs(addr.sin_port);
  return true;
}

int Listener::Accept() {
  int fd;
  do {
    fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // Accepted connections get TCP_NODELAY like client ones.
  if (fd >= 0) SetNoDelay(fd);
  return fd;
}

void Listener::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

WakePipe::WakePipe() {
  int fds[2];
  // If pipe2 fails, both ends stay -1. O_NONBLOCK keeps Notify from blocking on a full pipe and
  // lets Drain stop once the pipe is empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
}

WakePipe::~WakePipe() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

void WakePipe::Notify() {
  char b = 1;
  // A full pipe is already readable, so a failed write loses nothing.
  [[maybe_unused]] ssize_t n = ::write(write_fd_, &b, 1);
}

void WakePipe::Drain() {
  char buf[64];
  // Reads until read returns nothing more, so one Drain clears any number of Notify bytes.
  while (::read(read_fd_, buf, sizeof buf) > 0) {
  }
}

namespace {

WaitResult WaitFor(int fd, short events, const WakePipe& wake, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeout.count() < 0;
  // The deadline is fixed once, so EINTR retries and early returns from poll do not stretch the
  // total wait.
  const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration{} : timeout);
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wake.fd(), POLLIN, 0}};
    int wait_ms = -1;
    if (!forever) {
      // Rounding up keeps poll from returning just before the deadline and spinning with a 0 ms
      // timeout.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    int n = ::poll(fds, 2, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WaitResult::kReady;  // let the caller's next call see the error
    // The wake pipe is checked first, so a Notify wins even when the socket is ready at the same
    // moment.
    if (fds[1].revents) return WaitResult::kWoken;
    // POLLHUP and POLLERR come without being asked for.
    if (fds[0].revents) return WaitResult::kReady;
    // If poll returned but neither fd has revents, the loop waits again for the time that is left.
    if (!forever && Clock::now() >= deadline) return WaitResult::kTimeout;
  }
}

}  // namespace

WaitResult WaitReadable(int fd, const WakePipe& wake, std::chrono::milliseconds timeout) {
  return WaitFor(fd, POLLIN, wake, timeout);
}

WaitResult WaitHangup(int fd, const WakePipe& wake, std::chrono::milliseconds timeout) {
  // POLLRDHUP is Linux-specific. It reports the peer's shutdown without consuming pending data.
  return WaitFor(fd, POLLRDHUP, wake, timeout);
}

int ConnectTo(const std::string& host, uint16_t port) {
  sockaddr_in addr;
  if (!ParseAddress(host, port, &addr)) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  SetNoDelay(fd);
  return fd;
}

long ReceiveSome(int fd, void* buf, size_t size) {
  ssize_t n;
  do {
    n = ::recv(fd, buf, size, 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send that returns 0 is treated as a failure, so the loop cannot spin without making
    // progress.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void ShutdownSocket(int fd) {
  // Unlike CloseSocket, this leaves the fd number valid, so another thread still using it does not
  // touch a reused descriptor.
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void CloseSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace vorn::dev
