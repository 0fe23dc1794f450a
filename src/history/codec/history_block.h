// History blocks: the bodies of the replies to the numeric history queries.
//
// Block layout (little-endian):
//   0  u8   block type: 4 plain history wire records follow, 5 a Basic Data
//           block follows; any other type carries nothing for the caller
//   1  u32  record count
//   5  4 bytes unused (written as zeros)
//   9  u16  byte count: type 5, the number of Basic Data bytes that follow
//           (written as record count * 24 for type 4, where it is not read)
//   11 ...  type 4: record count wire records; type 5: byte count bytes
//
// History wire record (24 bytes):
//   0  i32       time, seconds since 1970
//   4  u16       status word
//   6  char[18]  value text, NUL-terminated, read with atof
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace vorn::codec {

inline constexpr uint8_t kBlockTypePlain = 4;
inline constexpr uint8_t kBlockTypeBasicData = 5;
inline constexpr size_t kBlockHeadSize = 11;
inline constexpr size_t kWireRecordSize = 24;
inline constexpr size_t kWireValueTextSize = 18;

// A numeric history record as the codec hands it over: the value is the
// number its value text stands for.
struct HistoryRecord {
  int32_t time;
  uint16_t status;
  double value;
};

struct BlockHead {
  uint8_t type = 0;
  uint32_t record_count = 0;
  uint16_t byte_count = 0;
};

// Reads the 11-byte head; `in` fails (sticky) when the body is shorter.
BlockHead ReadBlockHead(WireReader& in);

// What follows the head of a reply's block, as a reader of its records sees it.
enum class BlockStart {
  kNothing,    // an empty body, or a type that carries nothing for the caller
  kCutShort,   // the head, or the plain records it counts, run past the body
  kPlain,      // head.record_count plain records of the given size follow
  kBasicData,  // head.byte_count compressed bytes follow
};
// Reads the head of the block in `body` into *head; `plain_record_size` is
// the size of one plain record of this kind of history.
BlockStart StartBlock(WireReader& body, size_t plain_record_size, BlockHead* head);
void WriteBlockHead(WireWriter& out, const BlockHead& head);

// Reads one wire record; the value is atof of its text, read no further than
// the 18-byte field even when the text lacks its NUL.
HistoryRecord ReadWireRecord(WireReader& in);
// Writes one wire record whose text is "%15.8G" of the value, the way the
// Basic Data decoder renders values, so a record reads back the same whether
// it travelled plain or compressed.
void WriteWireRecord(WireWriter& out, const HistoryRecord& record);

}  // namespace vorn::codec
