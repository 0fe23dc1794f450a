/*
 * Runs each devserver run as a new DevServer built from a copy of the stored options, reuses the
 * port the first run was given, and keeps a snapshot of each stopped run's numeric points for
 * NumericRuns.
 */
#include "support/restartable_server.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorn::testing {

bool RestartableServer::Start(const std::function<void(dev::DevServer&)>& before_start) {
  Stop();
  dev::Options options = options_;
  options.port = port_;
  auto server = std::make_unique<dev::DevServer>(std::move(options));
  if (before_start) before_start(*server);
  std::string error;
  if (!server->Start(&error)) {
    ADD_FAILURE() << "devserver did not start on port " << port_ << ": " << error;
    return false;
  }
  // With port_ still 0 the server picks a free port; storing what it got makes every later Start
  // bind that same port.
  port_ = server->port();
  server_ = std::move(server);
  return true;
}

void RestartableServer::Stop() {
  if (!server_) return;
  server_->Stop();
  finished_.push_back(server_->store().Locked([](dev::StoreData& d) { return d.points; }));
  server_.reset();
}

std::vector<dev::PointsByName<dev::ValueRecord>> RestartableServer::NumericRuns() {
  std::vector<dev::PointsByName<dev::ValueRecord>> runs = finished_;
  if (server_) runs.push_back(server_->store().Locked([](dev::StoreData& d) { return d.points; }));
  return runs;
}

}  // namespace vorn::testing
