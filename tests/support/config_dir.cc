/*
 * ConfigDir makes a new temporary directory, names it in VORN_CONFIG_DIR for the object's
 * lifetime, and removes it with its files in the destructor; Write and WriteServers place files in
 * it. UnusedPort asks the system for a free loopback port.
 */
#include "support/config_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/net.h"
#include "support/os.h"
#include "support/temp_dir.h"

namespace vorn::testing {

ConfigDir::ConfigDir() {
  path_ = MakeTempDirectory("vorn-config-");
  if (path_.empty()) ADD_FAILURE() << "cannot create a configuration directory";
  SetEnv("VORN_CONFIG_DIR", path_.c_str());
}

ConfigDir::~ConfigDir() {
  UnsetEnv("VORN_CONFIG_DIR");
  RemoveTree(path_);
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
  platform::Listener probe;
  // Opening on port 0 lets the system choose the port; 0 is returned when the open fails.
  return probe.Open("127.0.0.1", 0, nullptr) ? probe.port() : 0;
}

}  // namespace vorn::testing
