// String and image history blocks of the stand-in server: the reply bodies
// of commands 0x58 and 0x79 (src/history/payload_blocks.h describes the
// layout the library reads).
//
// Records go out in runs of at most the expanded block's room (100 strings,
// 5 images), one block each:
//   compressed  type 5; runs below the kind's threshold (10 strings, 2
//               images) hold the wire records themselves, longer runs a raw
//               Snappy buffer of them
//   plain       type 4 with the wire records
// A wire record is i32 time, u16 status, the payload zero-padded (or cut) to
// 200 text or 10000 image bytes, and 2 zero bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/wire.h"
#include "history/payload_blocks.h"

namespace vorn::dev {

struct PayloadEntry {
  int32_t time = 0;
  uint16_t status = 0;
  std::string_view bytes;  // text or image data
};

// Appends one wire record of the kind.
void WritePayloadWireRecord(WireWriter& out, const PayloadKind& kind, const PayloadEntry& entry);

// One block body for at most kind.block_records records.
std::vector<uint8_t> EncodePayloadBlock(const PayloadKind& kind,
                                        std::span<const PayloadEntry> entries, bool compress);

// The block bodies of a reply, in order; none for no records.
std::vector<std::vector<uint8_t>> EncodePayloadBlocks(const PayloadKind& kind,
                                                      std::span<const PayloadEntry> entries,
                                                      bool compress);

}  // namespace vorn::dev
