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
#include <utility>
#include <vector>

#include "history/codec/history_block.h"
#include "history/codec/huffman_tree.h"

namespace vorn::devserver {

// Bit writer of the Basic Data stream: most significant bit first, the last
// byte padded with zero bits. Bits gather in a 64-bit word and leave it four
// bytes at a time.
class BitWriter {
 public:
  // Appends the low n bits of value (n <= 64), most significant first.
  [[gnu::always_inline]] void Write(uint64_t value, unsigned n) {
    if (n > 32) {
      Write32(static_cast<uint32_t>(value >> 32), n - 32);
      n = 32;
    }
    Write32(static_cast<uint32_t>(value), n);
  }
  size_t bit_count() const { return bytes_.size() * 8 + pending_bits_; }
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }
  // The stream so far, the last byte padded.
  std::vector<uint8_t> bytes() const;
  // The same, taking the writer's bytes.
  std::vector<uint8_t> Take();

 private:
  // n <= 32 and fewer than 32 bits pending, so the word never overflows.
  [[gnu::always_inline]] void Write32(uint32_t value, unsigned n) {
    if (n == 0) return;
    pending_ = (pending_ << n) | (value & (0xFFFFFFFFu >> (32 - n)));
    pending_bits_ += n;
    if (pending_bits_ >= 32) {
      pending_bits_ -= 32;
      const auto word = static_cast<uint32_t>(pending_ >> pending_bits_);
      for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(word >> shift));
    }
  }
  // Appends the pending bits, the last byte padded.
  static void Flush(std::vector<uint8_t>& out, uint64_t pending, unsigned bits);

  std::vector<uint8_t> bytes_;  // whole bytes
  uint64_t pending_ = 0;        // the low pending_bits_ bits follow them
  unsigned pending_bits_ = 0;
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
  // than 64 bits. A symbol given twice is written with the code of its last
  // leaf.
  bool Build(std::span<const codec::HuffmanLeaf> leaves);
  // REQUIRES: symbol is one of the table's symbols.
  void Write(BitWriter& out, uint16_t symbol) const {
    const Code& code = codes_[Index(symbol)];
    out.Write(code.bits, code.length);
  }

 private:
  struct Code {
    uint64_t bits;
    unsigned length;
  };
  // The leaf of a symbol: straight from a table for the small symbols of
  // most tables, else by binary search of the symbols.
  size_t Index(uint16_t symbol) const;

  std::vector<Code> codes_;  // per leaf
  // (symbol, leaf) in ascending order, and the leaf of each symbol below 256.
  std::vector<std::pair<uint16_t, uint32_t>> by_symbol_;
  std::vector<uint32_t> small_;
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
