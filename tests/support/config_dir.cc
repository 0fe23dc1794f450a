#include "support/config_dir.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vorn::testing {

ConfigDir::ConfigDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "vorn-config-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "cannot create " << templ;
  path_ = templ;
  ::setenv("VORN_CONFIG_DIR", path_.c_str(), 1);
}

ConfigDir::~ConfigDir() {
  ::unsetenv("VORN_CONFIG_DIR");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ConfigDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

void ConfigDir::WriteServers(uint16_t port, uint16_t redundant_port) const {
  std::string text = "IP=127.0.0.1\nPort=" + std::to_string(port) + "\n";
  if (redundant_port != 0) {
    text += "IP2=127.0.0.1\nPort2=" + std::to_string(redundant_port) + "\n";
  }
  WriteConfig(text);
}

uint16_t UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace vorn::testing
