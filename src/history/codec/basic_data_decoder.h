// Basic Data decoder: expands one compressed numeric history block.
//
// A block of fewer than 10 records holds the history wire records themselves
// (history_block.h). From 10 records on it is a bit stream, most significant
// bit first (bit_reader.h), coding statuses, value deltas and times with
// Huffman tables (huffman_tree.h):
//
//   status table     u16 leaf count, leaves of u16 weight + u16 symbol
//   status codes     one code per record: the record's status word
//   exponent table   u8 leaf count, leaves of u16 weight + u8 symbol
//   mantissa head    5 bits M. M != 0: format version 0, M mantissa leaves of
//                    5-bit symbols follow. M == 0: u8 format version (must be
//                    1), 6-bit leaf count, leaves of 6-bit symbols follow
//   mantissa leaves  u16 weight + symbol each (the table without its count)
//   value deltas     per record: sign bit, exponent code, mantissa-length
//                    code, then that many mantissa bits (version 1 above 32
//                    bits: the low 32 bits first, then the high part)
//   first time       32 bits, two's complement
//   base step        32 bits, two's complement
//   time table       u8 leaf count, leaves of u16 weight + u8 symbol
//   time codes       per record 1 .. count-1: a code y, then k bits c, where
//                    y with bit 7 set means k = y & 0x1F and -c, else k = y
//                    and +c; time[i] = time[i-1] + base step +/- c (mod 2^32)
//
// A delta's exponent symbol x gives e = (x - 128) mod 256. Version 0: the
// delta is the float with sign, biased exponent e and the mantissa bits at
// the top of its 23-bit fraction. Version 1: the double with biased exponent
// (e == 0 ? 0 : e + 896) and the mantissa bits at the top of its 52-bit
// fraction. Record i's value is the running double sum of deltas 0..i,
// rounded as its "%15.8G" text reads back (value_text.h).
//
// docs/basic_data.md describes the format and every failure code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "history/codec/history_block.h"
#include "history/codec/huffman_tree.h"

namespace vorn::codec {

inline constexpr size_t kMaxBlockBytes = 24000;  // 1000 records of 24 bytes
inline constexpr uint32_t kMaxBlockRecords = 1000;
// Blocks of fewer records are not compressed.
inline constexpr uint32_t kPlainBlockRecords = 10;
inline constexpr uint32_t kFormatVersion = 1;
// Longest mantissa of a value delta, by format version.
inline constexpr uint32_t kMaxMantissaBits[2] = {23, 52};
// Largest positive time symbol (bit count of a correction).
inline constexpr uint32_t kMaxTimeSymbol = 32;

// Storage of one decode: a padded copy of the block, the leaves of the table
// being read and the four code trees. About 250 KB, allocated once by the
// constructor (the object itself holds some 35 KB of look-up tables, the rest
// is on the heap). Create one per history call and reuse it for every block;
// a workspace serves one decode at a time.
struct BasicDataWorkspace {
  BasicDataWorkspace();

  std::vector<uint8_t> stream;  // block bytes, then the reader's zero padding
  std::vector<HuffmanLeaf> leaves;
  CodeTree status_tree;
  CodeTree exponent_tree;
  CodeTree mantissa_tree;
  CodeTree time_tree;
};

// Expands one Basic Data block of `record_count` records held in
// data[0, byte_count) into out[0, record_count).
//
// REQUIRES: data[0, byte_count) readable (the caller has checked the block's
// byte count against the bytes it received), out[0, capacity) writable.
// Nothing outside these ranges is read or written, whatever the block says;
// nothing is allocated.
//
// Returns the record count (0 .. min(capacity, 1000)) or a negative code
// (codec_error.h), with the message in the codec error text. On failure the
// contents of out are undefined.
int32_t DecodeBasicData(uint32_t record_count, const uint8_t* data, size_t byte_count,
                        HistoryRecord* out, size_t capacity, BasicDataWorkspace& workspace);

}  // namespace vorn::codec
