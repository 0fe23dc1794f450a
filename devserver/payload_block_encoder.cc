/*
 * Builds the reply bodies for string and image history: each entry becomes a fixed-size wire
 * record, and runs of records become blocks that carry a block head and then the record bytes.
 * EncodePayloadBlocks cuts the entries into runs of kind.block_records and hands each run to
 * EncodePayloadBlock. EncodePayloadBlock picks the block type and decides whether to compress with
 * Snappy. It then wraps the result with Block.
 */
#include "devserver/payload_block_encoder.h"

#include <snappy-c.h>

#include <algorithm>

#include "history/codec/history_block.h"

namespace vorn::dev {

void WritePayloadWireRecord(WireWriter& out, const PayloadKind& kind, const PayloadEntry& entry) {
  out.I32(entry.time);
  out.U16(entry.status);
  // Payload bytes beyond kind.payload_size are cut off. Shorter payloads are padded with zeros on
  // the next line.
  const size_t n = std::min(entry.bytes.size(), kind.payload_size);
  out.Bytes(entry.bytes.data(), n);
  // This writes the padding up to payload_size plus the two trailing zero bytes. For example, 5
  // text bytes with payload_size 200 give 197 zeros.
  out.Zeros(kind.payload_size - n + 2);
}

namespace {

std::vector<uint8_t> WireRecords(const PayloadKind& kind, std::span<const PayloadEntry> entries) {
  // The buffer is sized from kind.record_size, and every record writes into it through one writer.
  std::vector<uint8_t> bytes(entries.size() * kind.record_size);
  WireWriter w(bytes.data(), bytes.size());
  for (const PayloadEntry& e : entries) WritePayloadWireRecord(w, kind, e);
  return bytes;
}

std::vector<uint8_t> Block(uint8_t type, uint32_t record_count, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body(codec::kBlockHeadSize + data.size());
  WireWriter w(body.data(), body.size());
  // The byte count field is 16 bits wide; type 4 readers do not look at it.
  codec::WriteBlockHead(
      w, {type, record_count, static_cast<uint16_t>(std::min<size_t>(data.size(), 0xFFFF))});
  w.Bytes(data.data(), data.size());
  return body;
}

}  // namespace

std::vector<uint8_t> EncodePayloadBlock(const PayloadKind& kind,
                                        std::span<const PayloadEntry> entries, bool compress) {
  const auto count = static_cast<uint32_t>(entries.size());
  std::vector<uint8_t> records = WireRecords(kind, entries);
  if (!compress) return Block(codec::kBlockTypePlain, count, records);
  // Short runs still get the compressed block type but carry the records uncompressed.
  if (count < kind.plain_below) return Block(codec::kBlockTypeBasicData, count, records);
  // length starts as the buffer's room, and snappy_compress replaces it with the packed size.
  size_t length = snappy_max_compressed_length(records.size());
  std::vector<uint8_t> packed(length);
  if (snappy_compress(reinterpret_cast<const char*>(records.data()), records.size(),
                      reinterpret_cast<char*>(packed.data()), &length) != SNAPPY_OK) {
    // If compression fails, the block goes out plain with the records as they are.
    return Block(codec::kBlockTypePlain, count, records);
  }
  packed.resize(length);
  return Block(codec::kBlockTypeBasicData, count, packed);
}

std::vector<std::vector<uint8_t>> EncodePayloadBlocks(const PayloadKind& kind,
                                                      std::span<const PayloadEntry> entries,
                                                      bool compress) {
  std::vector<std::vector<uint8_t>> blocks;
  // Each step takes at most block_records entries. For example, 250 entries with block_records 100
  // give blocks of 100, 100 and 50, and no entries give no blocks.
  for (size_t first = 0; first < entries.size(); first += kind.block_records) {
    const size_t n = std::min<size_t>(kind.block_records, entries.size() - first);
    blocks.push_back(EncodePayloadBlock(kind, entries.subspan(first, n), compress));
  }
  return blocks;
}

}  // namespace vorn::dev
