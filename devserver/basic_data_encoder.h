// Basic Data encoder of the stand-in server: turns runs of numeric history
// records into the history block bodies of a reply (history_block.h), Basic
// Data compressed (basic_data_decoder.h) where the format can carry the run,
// plain otherwise.
//
// Every value reaches the client as atof of its "%15.8G" text, compressed or
// plain, so the encoder aims each record's running sum at that rounded value
// rather than at the exact input; a record then reads back the same either
// way. Codes come from the library's own tree build, so the encoder and the
// decoder cannot disagree on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "history/codec/history_block.h"
#include "history/codec/huffman_tree.h"

namespace vorn::devserver {

// Bit writer of the Basic Data stream: most significant bit first, the last
// byte padded with zero bits.
class BitWriter {
 public:
  // Appends the low n bits of value (n <= 64), most significant first.
  void Write(uint64_t value, unsigned n);
  size_t bit_count() const { return bit_count_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bit_count_ = 0;
};

// Writes a table's leaves (16-bit weight, then the symbol) without a count.
void WriteLeaves(BitWriter& out, std::span<const codec::HuffmanLeaf> leaves, unsigned symbol_bits);
// Writes a table: its leaf count, then its leaves.
void WriteTable(BitWriter& out, std::span<const codec::HuffmanLeaf> leaves, unsigned count_bits,
                unsigned symbol_bits);

// The code of every symbol of a table, as the decoder derives it.
class CodeBook {
 public:
  // False when the decoder's build refuses the table or a code is longer
  // than 64 bits.
  bool Build(std::span<const codec::HuffmanLeaf> leaves);
  // REQUIRES: symbol is one of the table's symbols.
  void Write(BitWriter& out, uint16_t symbol) const;

 private:
  struct Code {
    uint64_t bits;
    unsigned length;
  };
  std::unordered_map<uint16_t, Code> codes_;
};

// The Basic Data stream (the bytes after the block head) of 10 to 1000
// records in format version 0 or 1; nullopt when the format cannot carry the
// run: a value that is not finite or whose rounded value no delta of the
// version reaches, more than 255 distinct exponents, or more than 24000
// bytes. Time steps always fit: a correction is taken modulo 2^32.
std::optional<std::vector<uint8_t>> EncodeBasicData(std::span<const codec::HistoryRecord> records,
                                                    unsigned version);

struct BlockOptions {
  // Runs of 10 or more records are sent as Basic Data when the format can
  // carry them.
  bool compress = true;
  // Format version of compressed blocks; 0 exists for tests.
  unsigned version = 1;
  // Runs below 10 records are sent as type-5 blocks holding wire records
  // (the decoder's plain form) instead of type-4 blocks.
  bool small_as_basic_data = false;
};

// One history block body for at most 1000 records: type 5 with a Basic Data
// stream, or plain (type 4, or type 5 below 10 records when asked). Plain
// records carry "%15.8G" texts.
std::vector<uint8_t> EncodeHistoryBlock(std::span<const codec::HistoryRecord> records,
                                        const BlockOptions& options = {});

// The block bodies of a reply: the records in runs of at most 1000, one
// block each, in order; no block for no records.
std::vector<std::vector<uint8_t>> EncodeHistoryBlocks(std::span<const codec::HistoryRecord> records,
                                                      const BlockOptions& options = {});

}  // namespace vorn::devserver
