// Fixtures for tests of the global-connection API, whose state is
// process-wide: each test case runs in its own process (CTest), so a fixture
// sets the global connection up once per test and never tears it down.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/config_dir.h"
#include "support/dev_fixture.h"
#include "support/scripted_peer.h"

namespace vorn::testing {

// Starts a devserver whose handlers `setup` may replace or add to first.
std::unique_ptr<dev::DevServer> StartDevServerWith(
    const std::function<void(dev::HandlerTable&)>& setup, dev::Options options = {});

// Real-time answers scripted per point name, installed as a devserver's
// handlers of GetRTValue (0x41), GetRTValueList (0x42) and GetImageRTValue
// (0x77). Unknown names read
// as zeros. Thread-safe: the handlers run on the server's threads.
class RealtimeScript {
 public:
  void Install(dev::HandlerTable& table);

  void Set(const std::string& name, NumericValue value);
  // The answer of GetImageRTValue (0x77) for a name: time, data, status.
  void SetImage(const std::string& name, uint32_t time, std::vector<uint8_t> data, uint16_t status);
  // Every later request answers with this status (0: normal answers again).
  void FailWith(int16_t status);
  // Every later GetRTValue is held this long before it is answered.
  void StallSingleReads(std::chrono::milliseconds duration);

  // The names of GetRTValue requests, in arrival order.
  std::vector<std::string> SingleReads() const;
  // The name lists of GetRTValueList requests, in arrival order.
  std::vector<std::vector<std::string>> ListReads() const;
  // Waits until at least n list reads have arrived.
  bool WaitForListReads(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  NumericValue ValueOf(const std::string& name) const;  // REQUIRES: mu_ held

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::map<std::string, NumericValue> values_;    // guarded by mu_
  struct Image {
    uint32_t time = 0;
    std::vector<uint8_t> data;
    uint16_t status = 0;
  };
  std::map<std::string, Image> images_;           // guarded by mu_
  int16_t fail_status_ = 0;                       // guarded by mu_
  std::chrono::milliseconds stall_{0};            // guarded by mu_
  std::vector<std::string> single_reads_;         // guarded by mu_
  std::vector<std::vector<std::string>> list_reads_;  // guarded by mu_
};

// History answers from stored records, installed as a devserver's handlers
// of GetHistRaw/GetHistStat (0x43), GetHistSnap (0x62), GetHistMatrix (0x44),
// GetImageHist (0x79) and UpdatePointData (0x45). Range queries answer every
// stored record with start <= time <= end in plain blocks (type 4) of at
// most 1000 records; the matrix answers each name's latest record at or
// before the time. Thread-safe.
class HistoryScript {
 public:
  struct Query {
    uint8_t command = 0;
    std::string name;
    int32_t start = 0;
    int32_t end = 0;
    int32_t interval = 0;  // 0x62 only
  };

  void Install(dev::HandlerTable& table);

  void Add(const std::string& name, NumericValue value);
  void AddImage(const std::string& name, uint32_t time, uint8_t fill, uint16_t status);
  // Every later request answers with this status (0: normal answers again).
  void FailWith(int16_t status);

  std::vector<Query> Queries() const;
  // The names and time of each GetHistMatrix request.
  std::vector<std::pair<int32_t, std::vector<std::string>>> Matrices() const;
  // The records each UpdatePointData request carried, with its name.
  std::vector<std::pair<std::string, std::vector<NumericValue>>> Updates() const;
  bool WaitForMatrices(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::map<std::string, std::vector<NumericValue>> numeric_;  // guarded by mu_
  struct ImageRecord {
    uint32_t time;
    uint8_t fill;
    uint16_t status;
  };
  std::map<std::string, std::vector<ImageRecord>> images_;    // guarded by mu_
  int16_t fail_status_ = 0;                                   // guarded by mu_
  std::vector<Query> queries_;                                // guarded by mu_
  std::vector<std::pair<int32_t, std::vector<std::string>>> matrices_;  // guarded by mu_
  std::vector<std::pair<std::string, std::vector<NumericValue>>> updates_;  // guarded by mu_
};

// Connects the global connection (primary only) from a configuration
// directory naming 127.0.0.1:port; the connection messages are swallowed.
// False when no primary connection could be made.
bool ConnectGlobal(const ConfigDir& dir, uint16_t port, uint16_t redundant_port = 0);

// A global connection to a scripted peer.
class GlobalPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ConnectGlobal(dir_, peer_.port())); }

  ConfigDir dir_;
  ScriptedPeer peer_;
};

// A global connection to a devserver.
class GlobalDevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartDevServer();
    ASSERT_TRUE(server_);
    ASSERT_TRUE(ConnectGlobal(dir_, server_->port()));
  }

  ConfigDir dir_;
  std::unique_ptr<dev::DevServer> server_;
};

// One record of a streamed multi-point write as it travels.
struct WireMultiPoint {
  std::string name;
  NumericValue value;
};
// The records of a SendMultiPoint packet body.
std::vector<WireMultiPoint> DecodeMultiPoints(const Packet& packet);
// The wire strings of a body that holds only names (a list read).
std::vector<std::string> DecodeNames(const std::vector<uint8_t>& body);

// Reply bodies.
std::vector<uint8_t> NumericBody(const NumericValue& v);
std::vector<uint8_t> NumericBodies(const std::vector<NumericValue>& values);

// Packets of one command among those a peer recorded.
std::vector<Packet> PacketsOf(const ScriptedPeer& peer, Cmd command);

}  // namespace vorn::testing
