// Helpers of the codec tests: exact-size heap copies of blocks (so that
// AddressSanitizer sees any read past them), decoding through the codec and
// through the straightforward reference, and comparison of results.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../../../bench/basic_data_baseline.h"
#include "base/wire.h"
#include "history/codec/basic_data_decoder.h"
#include "history/codec/history_block.h"

namespace vorn::codec::testing {

// Bytes from hex text; spaces are ignored.
inline std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> out;
  std::string digits;
  for (const char* p = text; *p; ++p) {
    if (*p != ' ') digits += *p;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// A heap copy of exactly the given bytes: one byte more would hide an overread.
class ExactCopy {
 public:
  explicit ExactCopy(std::span<const uint8_t> bytes)
      : size_(bytes.size()), data_(new uint8_t[bytes.size()]) {
    if (size_ > 0) std::memcpy(data_.get(), bytes.data(), size_);
  }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

struct Decoded {
  int32_t code = 0;  // record count or failure code
  std::vector<HistoryRecord> records;
};

inline BasicDataWorkspace& TestWorkspace() {
  thread_local auto workspace = std::make_unique<BasicDataWorkspace>();
  return *workspace;
}

inline Decoded Decode(uint32_t record_count, std::span<const uint8_t> bytes,
                      size_t capacity = kMaxBlockRecords) {
  ExactCopy copy(bytes);
  Decoded d;
  d.records.resize(capacity);
  d.code = DecodeBasicData(record_count, copy.data(), copy.size(), d.records.data(), capacity,
                           TestWorkspace());
  d.records.resize(d.code > 0 ? static_cast<size_t>(d.code) : 0);
  return d;
}

inline Decoded DecodeReference(uint32_t record_count, std::span<const uint8_t> bytes,
                               size_t capacity = kMaxBlockRecords) {
  ExactCopy copy(bytes);
  Decoded d;
  d.records.resize(capacity);
  d.code =
      baseline::DecodeBasicData(record_count, copy.data(), copy.size(), d.records.data(), capacity);
  d.records.resize(d.code > 0 ? static_cast<size_t>(d.code) : 0);
  return d;
}

inline bool SameRecord(const HistoryRecord& a, const HistoryRecord& b) {
  return a.time == b.time && a.status == b.status && DoubleBits(a.value) == DoubleBits(b.value);
}

// Same code and bit-identical records.
inline void ExpectSameResult(const Decoded& actual, const Decoded& expected,
                             const std::string& what) {
  ASSERT_EQ(actual.code, expected.code) << what;
  ASSERT_EQ(actual.records.size(), expected.records.size()) << what;
  for (size_t i = 0; i < actual.records.size(); ++i) {
    const HistoryRecord& a = actual.records[i];
    const HistoryRecord& e = expected.records[i];
    ASSERT_TRUE(SameRecord(a, e)) << what << ": record " << i << " is (" << a.time << ", "
                                  << a.status << ", " << a.value << "), expected (" << e.time
                                  << ", " << e.status << ", " << e.value << ")";
  }
}

// Decodes one history block body the way a history query reads it: plain
// wire records for type 4, the Basic Data decoder for type 5.
inline Decoded DecodeBlockBody(std::span<const uint8_t> body) {
  WireReader in(body.data(), body.size());
  const BlockHead head = ReadBlockHead(in);
  Decoded d;
  if (!in.ok()) {
    d.code = -9999;
    return d;
  }
  if (head.type == kBlockTypePlain) {
    for (uint32_t i = 0; i < head.record_count; ++i) d.records.push_back(ReadWireRecord(in));
    d.code = in.ok() ? static_cast<int32_t>(head.record_count) : -9999;
    return d;
  }
  if (head.type != kBlockTypeBasicData || head.byte_count > in.remaining()) {
    d.code = -9999;
    return d;
  }
  return Decode(head.record_count, {in.position(), head.byte_count});
}

}  // namespace vorn::codec::testing
