// Helpers of the history tests: reply packets holding history blocks, a
// proxy connected to a scripted peer, and caller arrays with guard records
// behind them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/basic_data_encoder.h"
#include "devserver/payload_block_encoder.h"
#include "history/codec/history_block.h"
#include "support/scripted_peer.h"

namespace vorn::testing {

using codec::HistoryRecord;

// A copy of a field of a packed record: gtest's macros bind references,
// which a packed field cannot give without misalignment.
template <class T>
T Get(T field) {
  return field;
}

// A history reply packet carrying one block body.
inline std::vector<uint8_t> BlockPacket(Cmd c, const std::vector<uint8_t>& block, bool more = false,
                                        int16_t status = 0) {
  return ReplyPacket(c, status, 1, block, more);
}

// A numeric block: Basic Data (version 1) when compressed and at least 10
// records, else plain type 4.
inline std::vector<uint8_t> NumericBlock(const std::vector<HistoryRecord>& records,
                                         bool compressed) {
  devserver::BlockOptions options;
  options.compress = compressed;
  return devserver::EncodeHistoryBlock(records, options);
}

// A block head and the bytes after it, written as given (for lying counts).
inline std::vector<uint8_t> RawBlock(uint8_t type, uint32_t record_count, uint16_t byte_count,
                                     const std::vector<uint8_t>& data) {
  return BuildBody([&](WireWriter& w) {
    codec::WriteBlockHead(w, {type, record_count, byte_count});
    w.Bytes(data.data(), data.size());
  });
}

// Records t = first, first + step, ... with values 1, 2, 3, ...
inline std::vector<HistoryRecord> Ramp(int32_t first, int32_t step, size_t n, uint16_t status = 0) {
  std::vector<HistoryRecord> out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back({first + step * static_cast<int32_t>(i), status, static_cast<double>(i + 1)});
  }
  return out;
}

// Entries viewing `payloads`, which must outlive them; time first + i * step,
// status i.
inline std::vector<dev::PayloadEntry> Entries(const std::vector<std::string>& payloads,
                                              int32_t first, int32_t step) {
  std::vector<dev::PayloadEntry> out;
  for (size_t i = 0; i < payloads.size(); ++i) {
    out.push_back({first + step * static_cast<int32_t>(i), static_cast<uint16_t>(i), payloads[i]});
  }
  return out;
}
std::vector<dev::PayloadEntry> Entries(std::vector<std::string>&&, int32_t, int32_t) = delete;

// A caller's array of `capacity` records followed by guard records filled
// with a pattern, to see that nothing is written behind the array.
template <class T>
class GuardedArray {
 public:
  static constexpr size_t kGuard = 2;
  static constexpr uint8_t kPattern = 0xA5;

  explicit GuardedArray(size_t capacity) : capacity_(capacity), buf_(capacity + kGuard) {
    std::memset(static_cast<void*>(buf_.data()), kPattern, sizeof(T) * buf_.size());
  }
  T* data() { return buf_.data(); }
  T& operator[](size_t i) { return buf_[i]; }
  uint32_t capacity() const { return static_cast<uint32_t>(capacity_); }
  bool GuardIntact() const {
    const auto* p = reinterpret_cast<const uint8_t*>(buf_.data() + capacity_);
    for (size_t i = 0; i < sizeof(T) * kGuard; ++i) {
      if (p[i] != kPattern) return false;
    }
    return true;
  }

 private:
  size_t capacity_;
  std::vector<T> buf_;
};

// A proxy connected to a scripted peer.
class HistoryPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitCommunicationKey(&key_, 0, "", 0), VORN_OK);
    ASSERT_EQ(ConnectToServer(key_, "127.0.0.1", peer_.port()), VORN_OK);
    ASSERT_TRUE(peer_.WaitForConnections(1));
  }
  void TearDown() override { DisposeKey(key_); }

  // The body of the n-th request the peer received.
  std::vector<uint8_t> RequestBody(size_t n) {
    EXPECT_TRUE(peer_.WaitForPackets(n + 1));
    return peer_.Packets().at(n).body;
  }

  ScriptedPeer peer_;
  uint32_t key_ = 0;
};

}  // namespace vorn::testing
