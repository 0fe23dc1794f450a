// A temporary configuration directory for the global connection: created
// empty, named by VORN_CONFIG_DIR while the object lives, removed with its
// files afterwards.
//
//   ConfigDir dir;
//   dir.WriteConfig("IP=127.0.0.1\nPort=" + std::to_string(port) + "\n");
//   dir.Write("PortPrefixMap.csv", "502,abc\n");
#pragma once

#include <cstdint>
#include <string>

namespace vorn::testing {

class ConfigDir {
 public:
  ConfigDir();
  ~ConfigDir();
  ConfigDir(const ConfigDir&) = delete;
  ConfigDir& operator=(const ConfigDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes (or replaces) a file in the directory.
  void Write(const std::string& name, const std::string& content) const;
  void WriteConfig(const std::string& content) const { Write("VORNConfig.cfg", content); }
  // A VORNConfig.cfg naming a primary server on the loopback address, and a
  // redundant one when redundant_port is not 0.
  void WriteServers(uint16_t port, uint16_t redundant_port = 0) const;

 private:
  std::string path_;
};

// A loopback port on which nothing listens (it was free a moment ago).
uint16_t UnusedPort();

}  // namespace vorn::testing
