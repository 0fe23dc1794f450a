// A host program that defines a function with the name of one of the
// library's exports, linked against the shared library as a host is (and
// exporting its own symbols, as many hosts do). The library's own calls
// must bind inside the library: ReadOrginalVal reads through the library's
// GetRTValue, never through the host's function of that name.
//
// The program links the shared library only, not the testing objects, so
// its GetRTValue and the library's are two different functions.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "VornProxyApi.h"

namespace {
std::atomic<int> g_host_calls{0};
constexpr double kHostValue = 4242.0;
}  // namespace

// The host's own function of the same name. Reaching it from the library
// would hand the host's answer to ReadOrginalVal.
extern "C" int32_t GetRTValue(uint32_t, const char*, NumericValue* out) {
  ++g_host_calls;
  out->value = kHostValue;
  return VORN_OK;
}

namespace {

// A loopback listener that accepts one connection and closes it at once, so
// the library's read fails quickly with a transport code of its own.
class ClosingListener {
 public:
  ClosingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c >= 0) ::close(c);
    });
  }
  ~ClosingListener() {
    ::shutdown(fd_, SHUT_RDWR);  // wakes the accept should nothing have come
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

TEST(SameNameHost, LibraryCallsNeverReachTheHostsFunction) {
  ClosingListener server;
  char dir[] = "/tmp/vorn_same_name_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/VORNConfig.cfg")
      << "IP=127.0.0.1\nPort=" << server.port() << "\n";
  ::setenv("VORN_CONFIG_DIR", dir, 1);

  double value = 0;
  uint32_t time = 0;
  uint16_t status = 0;
  EXPECT_EQ(ReadOrginalVal("node.group.tag", &value, &time, &status), VORN_OK);
  EXPECT_EQ(g_host_calls.load(), 0);
  // The library's own read failed on the closed connection and reports its
  // code as the value.
  EXPECT_EQ(value, VORN_E_TRANSPORT);

  std::remove((std::string(dir) + "/VORNConfig.cfg").c_str());
  ::rmdir(dir);
}

}  // namespace
