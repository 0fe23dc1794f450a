// Fuzz target of the history reply bodies: numeric blocks (plain records and
// Basic Data) and string and image blocks (plain records and Snappy).
//
// Input: one byte choosing the kind (numeric, string, image), then the body,
// copied to a buffer of exactly its size. Feeding must neither crash nor read
// past the body or the expanded block; every record handed on lies in memory
// the reader owns (its payload is read whole here, so AddressSanitizer sees a
// record that points anywhere else).
#include <cstdint>
#include <cstring>
#include <memory>

#include "history/numeric_blocks.h"
#include "history/payload_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0] % 3;
  const size_t body_size = size - 1;
  std::unique_ptr<uint8_t[]> body(new uint8_t[body_size]);
  if (body_size > 0) std::memcpy(body.get(), data + 1, body_size);
  vorn::WireReader reader(body.get(), body_size);

  if (kind == 0) {
    vorn::NumericBlocks blocks;
    double sum = 0;
    blocks.Feed(reader, [&](const vorn::codec::HistoryRecord& r) { sum += r.time + r.status; });
    return sum == 0.5 ? 1 : 0;  // keeps the records read
  }
  const vorn::PayloadKind& payload = kind == 1 ? vorn::kStringKind : vorn::kImageKind;
  vorn::PayloadBlocks blocks(payload);
  uint32_t checksum = 0;
  blocks.Feed(reader, [&](const vorn::PayloadRecord& r) {
    for (size_t i = 0; i < payload.payload_size; ++i) checksum += r.payload[i];
  });
  return checksum == 1 ? 1 : 0;
}
