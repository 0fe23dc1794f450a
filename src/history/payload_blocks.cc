/*
 * Hands the string or image records of one reply body to `feed`. Plain type-4 blocks are read in
 * place from the body. Type-5 blocks go through ExpandPayloadBlock, which either points at the
 * data itself or Snappy-expands it into `expanded_`, kept across calls. FeedRecords then splits
 * each wire record into its time, status and payload.
 */
#include "history/payload_blocks.h"

#include <snappy-c.h>

#include <new>

#include "history/codec/history_block.h"

namespace vorn {

int ExpandPayloadBlock(const PayloadKind& kind, uint32_t record_count, const uint8_t* data,
                       size_t byte_count, std::vector<uint8_t>& out, const uint8_t** records) {
  // Widened to 64 bits so that the record count times the record size cannot wrap; for example, 5
  // image records need 5 * 10008 = 50040 bytes.
  const uint64_t needed = uint64_t{record_count} * kind.record_size;
  if (record_count < kind.plain_below) {
    if (byte_count < needed) return kExpandMalformed;
    *records = data;
    return 0;
  }
  if (record_count > kind.block_records) return kExpandTooLarge;
  size_t length = 0;
  if (snappy_uncompressed_length(reinterpret_cast<const char*>(data), byte_count, &length) !=
      SNAPPY_OK) {
    return kExpandMalformed;
  }
  // Checked before anything is allocated or written: the preamble is the
  // peer's word only.
  const size_t room = kind.block_records * kind.record_size;
  // For the string kind, room is 100 * 208 = 20800 bytes. With 30 records, needed is 6240, so only
  // a preamble from 6240 to 20800 gets past this check.
  if (length > room || length < needed) return kExpandTooLarge;
  try {
    out.resize(room);
  } catch (const std::bad_alloc&) {
    return VORN_E_INTERNAL;
  }
  // Snappy takes `produced` as the room it may fill and sets it to the bytes written, so passing
  // the announced length keeps the output within both the preamble and `out`.
  size_t produced = length;
  const snappy_status status = snappy_uncompress(reinterpret_cast<const char*>(data), byte_count,
                                                 reinterpret_cast<char*>(out.data()), &produced);
  if (status != SNAPPY_OK) return static_cast<int>(status);
  *records = out.data();
  return 0;
}

int PayloadBlocks::Feed(WireReader& body, FunctionRef<void(const Reading&)> feed) {
  codec::BlockHead head;
  switch (codec::StartBlock(body, kind_.record_size, &head)) {
    case codec::BlockStart::kNothing:
      return VORN_OK;
    case codec::BlockStart::kCutShort:
      return VORN_E_BAD_REPLY;
    case codec::BlockStart::kPlain:
      FeedRecords(body.position(), head.record_count, feed);
      return VORN_OK;
    case codec::BlockStart::kBasicData:
      break;
  }
  const uint8_t* data = body.Take(head.byte_count);
  if (data == nullptr) return VORN_E_BAD_REPLY;
  const uint8_t* records = nullptr;
  if (int rc = ExpandPayloadBlock(kind_, head.record_count, data, head.byte_count, expanded_,
                                  &records)) {
    return rc;
  }
  FeedRecords(records, head.record_count, feed);
  return VORN_OK;
}

void PayloadBlocks::FeedRecords(const uint8_t* records, uint32_t n,
                                FunctionRef<void(const Reading&)> feed) const {
  for (uint32_t i = 0; i < n; ++i) {
    WireReader rec(records + size_t{i} * kind_.record_size, kind_.record_size);
    PayloadRecord r;
    r.time = rec.I32();
    r.status = rec.U16();
    r.payload = rec.Take(kind_.payload_size);
    feed(r);
  }
}

}  // namespace vorn
