/*
 * Reads and writes block heads and history wire records with the byte-order helpers of
 * base/wire.h. StartBlock classifies what follows a head, so a record reader knows whether to read
 * plain records, hand bytes to the decoder, or stop.
 */
#include "history/codec/history_block.h"

#include "history/codec/value_text.h"

namespace vorn::codec {

BlockHead ReadBlockHead(WireReader& in) {
  BlockHead head;
  head.type = in.U8();
  head.record_count = in.U32();
  // Skips the four unused bytes between the record count and the byte count.
  in.Skip(4);
  head.byte_count = in.U16();
  return head;
}

BlockStart StartBlock(WireReader& body, size_t plain_record_size, BlockHead* head) {
  if (body.remaining() == 0) return BlockStart::kNothing;
  *head = ReadBlockHead(body);
  // An unknown type returns kNothing before the reader's state is checked, so a short head of
  // unknown type also reads as nothing.
  if (head->type != kBlockTypePlain && head->type != kBlockTypeBasicData) {
    return BlockStart::kNothing;
  }
  if (!body.ok()) return BlockStart::kCutShort;
  // A Basic Data byte count is not checked against the body here.
  if (head->type == kBlockTypeBasicData) return BlockStart::kBasicData;
  // Dividing avoids overflow: 100 remaining bytes with 24-byte records fit 4, so a count of 5 is
  // kCutShort.
  if (head->record_count > body.remaining() / plain_record_size) return BlockStart::kCutShort;
  return BlockStart::kPlain;
}

void WriteBlockHead(WireWriter& out, const BlockHead& head) {
  out.U8(head.type);
  out.U32(head.record_count);
  out.Zeros(4);
  out.U16(head.byte_count);
}

HistoryRecord ReadWireRecord(WireReader& in) {
  HistoryRecord record;
  record.time = in.I32();
  record.status = in.U16();
  char text[kWireValueTextSize];
  in.Bytes(text, sizeof text);
  // The text field may lack its NUL; the conversion stays within its 18 bytes.
  record.value = ValueTextToDouble(text, sizeof text);
  return record;
}

void WriteWireRecord(WireWriter& out, const HistoryRecord& record) {
  out.I32(record.time);
  out.U16(record.status);
  char text[kValueTextChars];
  FormatValueText(record.value, text);
  char field[kWireValueTextSize];
  // The formatted text is fitted into the 18-byte field before it is written.
  CopyToField(field, sizeof field, text);
  out.Bytes(field, sizeof field);
}

}  // namespace vorn::codec
