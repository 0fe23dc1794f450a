// Fuzz target of the history reply bodies: numeric blocks (plain records and
// Basic Data) and string and image blocks (plain records and Snappy).
//
// Input: one byte choosing the kind (numeric, string, image), then the body,
// copied to a buffer of exactly its size. Feeding must neither crash nor read
// past the body or the expanded block; every record handed on lies in memory
// the reader owns: AddressSanitizer is asked whether any byte of its payload
// is poisoned (a shadow check instead of a loop over 10,000 image bytes), so
// a record that points anywhere else ends the run.
//
// The readers live across inputs, as one history call keeps them for every
// block of its answer: the Basic Data workspace (some 250 KB) and the
// expanded block are taken once, not per input.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "history/numeric_blocks.h"
#include "history/payload_blocks.h"

namespace {

// Where the records read go, so that reading them is not optimised away.
volatile uint64_t sink;

void CheckPayload(const uint8_t* payload, size_t size) {
  if (__asan_region_is_poisoned(const_cast<uint8_t*>(payload), size) != nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vorn::NumericBlocks numeric;
  static vorn::PayloadBlocks strings(vorn::kStringKind);
  static vorn::PayloadBlocks images(vorn::kImageKind);
  if (size < 1) return 0;
  const uint8_t kind = data[0] % 3;
  const size_t body_size = size - 1;
  std::unique_ptr<uint8_t[]> body(new uint8_t[body_size]);
  if (body_size > 0) std::memcpy(body.get(), data + 1, body_size);
  vorn::WireReader reader(body.get(), body_size);

  if (kind == 0) {
    int64_t sum = 0;
    numeric.Feed(reader,
                 [&](const vorn::codec::HistoryRecord& r) { sum += int64_t{r.time} + r.status; });
    sink = static_cast<uint64_t>(sum);
    return 0;
  }
  const vorn::PayloadKind& payload = kind == 1 ? vorn::kStringKind : vorn::kImageKind;
  uint32_t checksum = 0;
  (kind == 1 ? strings : images).Feed(reader, [&](const vorn::PayloadRecord& r) {
    CheckPayload(r.payload, payload.payload_size);
    checksum += r.payload[0] + r.payload[payload.payload_size - 1];
  });
  sink = checksum;
  return 0;
}
