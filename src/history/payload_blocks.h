// The history blocks of string and image replies (commands 0x58 and 0x79),
// one per reply packet body, with the numeric block head (history_block.h):
//
//   type 4  record count wire records of the kind
//   type 5  byte count bytes: wire records when the record count is below
//           the kind's threshold, else a raw Snappy buffer (its varint32
//           uncompressed length, then the compressed data) that expands to
//           the wire records
//   other   nothing for the caller; an empty body is such a packet too
//
// Wire records: i32 time, u16 status, the payload (200 text bytes or 10000
// image bytes), 2 unused bytes.
//
// Results of a block (none of its records reach the step on failure):
//   VORN_E_BAD_REPLY   the record count (type 4) or byte count (type 5) runs
//                      past the packet body
//   -1                 plain type-5 data shorter than its records, or a
//                      Snappy length preamble that is malformed
//   1                  Snappy finds the data invalid (also when they expand
//                      to fewer bytes than the preamble announces)
//   2                  the expanded block cannot hold what the block
//                      announces (more records than it has room for, or a
//                      preamble longer than it), or the announced length is
//                      shorter than the block's records
// The expanded block has room for 100 string or 5 image wire records; the
// Snappy output is never allowed to pass it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/function_ref.h"
#include "base/wire.h"
#include "history/history_readings.h"

namespace vorn {

struct PayloadKind {
  size_t record_size;      // wire record bytes
  size_t payload_size;     // text or image bytes in a wire record
  uint32_t plain_below;    // type-5 blocks of fewer records are plain
  uint32_t block_records;  // room of the expanded block, in records
};

inline constexpr PayloadKind kStringKind{208, VORN_STRING_VALUE_SIZE, 10, 100};
inline constexpr PayloadKind kImageKind{10008, VORN_IMAGE_SIZE, 2, 5};

// The codes of an expansion that fails before or instead of Snappy's own
// status (1 invalid input, 2 output too small).
inline constexpr int kExpandMalformed = -1;
inline constexpr int kExpandTooLarge = VORN_E_SNAPPY_BUFFER_TOO_SMALL;

// Expands the data of a type-5 block of `record_count` records into `out`
// (room for kind.block_records wire records). On success *records points at
// the record_count wire records: into `data` for a plain block, into `out`
// for a Snappy one. Returns 0, -1, 1 or 2 as above.
int ExpandPayloadBlock(const PayloadKind& kind, uint32_t record_count, const uint8_t* data,
                       size_t byte_count, std::vector<uint8_t>& out, const uint8_t** records);

class PayloadBlocks {
 public:
  using Reading = PayloadRecord;

  explicit PayloadBlocks(const PayloadKind& kind) : kind_(kind) {}

  // Hands the records of one reply body to `feed`, in order. Returns 0, or
  // the failure that ends the exchange.
  int Feed(WireReader& body, FunctionRef<void(const Reading&)> feed);

 private:
  void FeedRecords(const uint8_t* records, uint32_t n,
                   FunctionRef<void(const Reading&)> feed) const;

  const PayloadKind& kind_;
  std::vector<uint8_t> expanded_;  // sized at the first compressed block
};

}  // namespace vorn
