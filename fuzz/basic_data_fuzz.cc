// Fuzz target of the Basic Data decoder: arbitrary bytes as one block.
//
// Input: u16 record count (little-endian, taken modulo 1101 so that the
// refusal above 1000 records is reached but rare), then the block's bytes,
// copied to a buffer of exactly their size. The decoder must not crash or
// read outside the block, and must agree record for record with the
// straightforward reference decoder. The reference builds trees in quadratic
// time, so blocks announcing large status tables are only decoded by the
// codec, keeping the fuzzer fast. The workspace and the outputs are taken
// once, not per input (zeroing 32 KB of records per input cost an eighth of
// the time).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/wire.h"
#include "history/codec/basic_data_decoder.h"

// The reference is the judge, not the code under test: its branches guide
// nothing and tracing its comparisons took two thirds of the time, so it is
// built without coverage (AddressSanitizer still watches it).
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#include "../bench/basic_data_baseline.h"
#pragma clang attribute pop

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vorn::codec::HistoryRecord;
  if (size < 2) return 0;
  const uint32_t record_count = vorn::DecodeFixed16(data) % 1101u;
  const size_t byte_count = size - 2;
  std::unique_ptr<uint8_t[]> block(new uint8_t[byte_count]);
  if (byte_count > 0) std::memcpy(block.get(), data + 2, byte_count);

  // Taken once: the outputs are heap arrays of exactly the capacity handed
  // to the decoders, so a write past them is still caught.
  static auto workspace = std::make_unique<vorn::codec::BasicDataWorkspace>();
  static std::vector<HistoryRecord> out(vorn::codec::kMaxBlockRecords);
  static std::vector<HistoryRecord> expected(vorn::codec::kMaxBlockRecords);
  const int32_t code = vorn::codec::DecodeBasicData(record_count, block.get(), byte_count,
                                                    out.data(), out.size(), *workspace);
  // The status table's leaf count is the stream's first 16 bits.
  const uint32_t status_leaves = byte_count >= 2 ? (uint32_t{block[0]} << 8) | block[1] : 0;
  if (status_leaves > 300) return 0;
  const int32_t expected_code = vorn::baseline::DecodeBasicData(
      record_count, block.get(), byte_count, expected.data(), expected.size());
  if (code != expected_code) std::abort();
  for (int32_t i = 0; i < code; ++i) {
    const HistoryRecord& a = out[i];
    const HistoryRecord& e = expected[i];
    if (a.time != e.time || a.status != e.status ||
        vorn::DoubleBits(a.value) != vorn::DoubleBits(e.value)) {
      std::abort();
    }
  }
  return 0;
}
