// A devserver that is stopped and started again on the same port, as a real
// server restarts. Every run is a fresh DevServer (so nothing of one run's
// connections survives); what each run stored is kept for the test.
//
//   RestartableServer server;
//   ASSERT_TRUE(server.Start());            // picks a free port
//   ... ConnectToServer(key, "127.0.0.1", server.port()) ...
//   server.Stop();                          // the port refuses connections
//   ASSERT_TRUE(server.Start());            // same port, a new run
//   auto runs = server.NumericRuns();       // each run's numeric points
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver/dev_server.h"

namespace vorn::testing {

class RestartableServer {
 public:
  explicit RestartableServer(dev::Options options = {}) : options_(std::move(options)) {}
  ~RestartableServer() { Stop(); }

  // Starts a new run. `before_start` may arm faults on it first.
  bool Start(const std::function<void(dev::DevServer&)>& before_start = {});
  // Stops the running run (if any) and keeps its store's points.
  void Stop();

  bool running() const { return server_ != nullptr; }
  uint16_t port() const { return port_; }
  // The running run, or null.
  dev::DevServer* server() { return server_.get(); }

  // The numeric points of every run, oldest first; the running run's as they
  // are now.
  std::vector<dev::PointsByName<dev::ValueRecord>> NumericRuns();

 private:
  dev::Options options_;
  uint16_t port_ = 0;
  std::unique_ptr<dev::DevServer> server_;
  std::vector<dev::PointsByName<dev::ValueRecord>> finished_;
};

}  // namespace vorn::testing
