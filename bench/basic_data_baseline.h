// Straightforward Basic Data decoder, kept as the yardstick of the codec
// benchmark and as an independent reference for the codec's differential
// tests and fuzz target.
//
// It follows the format the plain way: a byte-and-mask bit reader, tables in
// freshly allocated node arrays, trees built by rescanning every active node
// for each merge, symbols decoded one bit and one node at a time, and each
// value rendered with "%15.8G" into the record's text, then read back with
// atof as C defines it. It applies the same refusals as the codec (record
// count, mantissa length, time symbol) in the same order and returns the same
// codes; it does not write the codec error text.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "history/codec/history_block.h"

namespace vorn::baseline {

// "%15.8G" of v. The sign of a NaN is written as glibc writes it: mingw's
// printf leaves it out.
inline void WriteText(double v, char (&text)[16]) {
  if (std::isnan(v)) {
    std::snprintf(text, sizeof text, "%15s", std::signbit(v) ? "-NAN" : "NAN");
  } else {
    std::snprintf(text, sizeof text, "%15.8G", v);
  }
}

// atof as the C standard defines it, strtod(text, NULL): the old Windows C
// runtime's atof, which mingw links, reads neither INF nor NAN (0 instead).
inline double ReadText(const char* text) { return std::strtod(text, nullptr); }

class MaskBitReader {
 public:
  MaskBitReader(const uint8_t* data, size_t byte_count) : data_(data), byte_count_(byte_count) {}

  // n bits, most significant first; 0 as a whole when the data run out.
  uint32_t Read(unsigned n) {
    uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (mask_ == 0x80) {
        if (position_ + 1 > byte_count_) return 0;
        current_ = data_[position_++];
      }
      value = (value << 1) | ((current_ & mask_) != 0);
      mask_ = static_cast<uint8_t>(mask_ >> 1);
      if (mask_ == 0) mask_ = 0x80;
    }
    return value;
  }

  // One bit of a code: 0, and nothing consumed, when the data have run out.
  unsigned CodeBit() {
    if (mask_ == 0x80 && position_ + 1 > byte_count_) return 0;
    return Read(1);
  }

 private:
  const uint8_t* data_;
  size_t byte_count_;
  size_t position_ = 0;
  uint8_t current_ = 0;
  uint8_t mask_ = 0x80;
};

struct Node {
  uint32_t weight = 0;
  uint16_t symbol = 0;
  uint32_t zero = 0;
  uint32_t one = 0;
  bool leaf = false;
  bool active = false;
};

struct Table {
  std::vector<Node> nodes;  // 2L slots
  uint32_t leaf_count = 0;
  uint32_t root = 0;
};

inline Table ReadTable(MaskBitReader& in, uint32_t leaf_count, unsigned symbol_bits) {
  Table t;
  t.leaf_count = leaf_count;
  t.nodes.resize(2 * size_t{leaf_count});
  for (uint32_t i = 0; i < leaf_count; ++i) {
    t.nodes[i].weight = in.Read(16);
    t.nodes[i].symbol = static_cast<uint16_t>(in.Read(symbol_bits));
    t.nodes[i].leaf = true;
    t.nodes[i].active = true;
  }
  return t;
}

// Index-order scan: each merge rescans every node created so far.
inline int32_t BuildTree(Table& t) {
  const uint32_t capacity = 2 * t.leaf_count;
  if (t.leaf_count == 0 || t.leaf_count > 5000 || capacity > 10000) return -301;
  const uint32_t sentinel = capacity - 1;
  t.nodes[sentinel].weight = 0xFFFFF;
  uint32_t next = t.leaf_count;
  for (;;) {
    uint32_t a = sentinel, b = sentinel;
    for (uint32_t i = 0; i < next; ++i) {
      if (!t.nodes[i].active) continue;
      if (t.nodes[i].weight < t.nodes[a].weight) {
        b = a;
        a = i;
      } else if (t.nodes[i].weight < t.nodes[b].weight) {
        b = i;
      }
    }
    if (b == sentinel) break;
    if (next + 1 > capacity) return -101;
    Node& n = t.nodes[next];
    n.weight = t.nodes[a].weight + t.nodes[b].weight;
    n.zero = a;
    n.one = b;
    n.active = true;
    t.nodes[a].active = false;
    t.nodes[b].active = false;
    ++next;
  }
  t.root = next - 1;
  return 0;
}

inline uint16_t DecodeSymbol(MaskBitReader& in, const Table& t) {
  uint32_t node = t.root;
  while (!t.nodes[node].leaf) node = in.CodeBit() ? t.nodes[node].one : t.nodes[node].zero;
  return t.nodes[node].symbol;
}

// Table checks in their order: first weight, leaf count, build.
inline int32_t CheckTable(Table& t, uint32_t record_count) {
  if (t.leaf_count >= 1 && t.nodes[0].weight > record_count) return -301;
  if (t.leaf_count == 0 || t.leaf_count > 5000 || 2 * t.leaf_count > 10000) return -203;
  return BuildTree(t);
}

// The decoded block: wire records with value texts, as the server's records look.
struct WireRecord {
  int32_t time = 0;
  uint16_t status = 0;
  char text[18] = {};
};

inline int32_t ExpandToWireRecords(uint32_t count, const uint8_t* data, size_t byte_count,
                                   std::vector<WireRecord>& records) {
  MaskBitReader in(data, byte_count);
  Table status = ReadTable(in, in.Read(16), 16);
  if (int32_t rc = CheckTable(status, count)) return rc;
  for (uint32_t i = 0; i < count; ++i) records[i].status = DecodeSymbol(in, status);

  Table exponent = ReadTable(in, in.Read(8), 8);
  if (int32_t rc = CheckTable(exponent, count)) return rc;
  uint32_t version = 0;
  uint32_t mantissa_leaves = in.Read(5);
  unsigned symbol_bits = 5;
  if (mantissa_leaves == 0) {
    version = in.Read(8);
    if (version != 1) return -302;
    mantissa_leaves = in.Read(6);
    symbol_bits = 6;
  }
  Table mantissa = ReadTable(in, mantissa_leaves, symbol_bits);
  if (int32_t rc = CheckTable(mantissa, count)) return rc;
  for (uint32_t i = 0; i < mantissa_leaves; ++i) {
    if (mantissa.nodes[i].symbol > (version == 0 ? 23u : 52u)) return -303;
  }
  double sum = 0.0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t sign = in.Read(1);
    const uint32_t e = (DecodeSymbol(in, exponent) - 128u) % 256u;
    const uint32_t n = DecodeSymbol(in, mantissa);
    double delta;
    if (version == 0) {
      const uint32_t m = in.Read(n);
      const uint32_t bits = (sign << 31) | (e << 23) | ((m << (23 - n)) % (1u << 23));
      float f;
      std::memcpy(&f, &bits, sizeof f);
      delta = f;
    } else {
      uint64_t m;
      if (n <= 32) {
        m = in.Read(n);
      } else {
        const uint64_t low = in.Read(32);
        const uint64_t high = in.Read(n - 32);
        m = high * 4294967296u + low;
      }
      const uint64_t bits =
          (uint64_t{sign} << 63) | (uint64_t{e == 0 ? 0 : e + 896} << 52) | (m << (52 - n));
      std::memcpy(&delta, &bits, sizeof delta);
    }
    if (!std::isnan(sum)) sum += delta;  // a NaN sum keeps its sign
    char text[16];
    WriteText(sum, text);
    std::memcpy(records[i].text, text, sizeof text);
  }

  uint32_t time = in.Read(32);
  const uint32_t step = in.Read(32);
  Table times = ReadTable(in, in.Read(8), 8);
  if (int32_t rc = CheckTable(times, count)) return rc;
  for (uint32_t i = 0; i < times.leaf_count; ++i) {
    const uint16_t y = times.nodes[i].symbol;
    if (!(y & 0x80) && y > 32) return -304;
  }
  records[0].time = static_cast<int32_t>(time);
  for (uint32_t i = 1; i < count; ++i) {
    const uint16_t y = DecodeSymbol(in, times);
    const bool negative = (y & 0x80) != 0;
    const uint32_t c = in.Read(negative ? (y & 0x1F) : y);
    time = negative ? time + step - c : time + step + c;
    records[i].time = static_cast<int32_t>(time);
  }
  return 0;
}

// Same contract as codec::DecodeBasicData.
inline int32_t DecodeBasicData(uint32_t record_count, const uint8_t* data, size_t byte_count,
                               codec::HistoryRecord* out, size_t capacity) {
  if (byte_count > 24000) return -203;
  if (record_count > capacity || record_count > 1000) return -204;
  std::vector<WireRecord> records(record_count);
  if (record_count < 10) {
    if (byte_count < record_count * 24) return -202;
    if (record_count > 0 && data == nullptr) return -1;
    for (uint32_t i = 0; i < record_count; ++i) {
      const uint8_t* p = data + 24 * size_t{i};
      records[i].time = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24);
      records[i].status = static_cast<uint16_t>(p[4] | p[5] << 8);
      std::memcpy(records[i].text, p + 6, 18);
    }
  } else {
    if (data == nullptr) return -1;
    if (int32_t rc = ExpandToWireRecords(record_count, data, byte_count, records)) return rc;
  }
  for (uint32_t i = 0; i < record_count; ++i) {
    char text[19] = {};
    std::memcpy(text, records[i].text, 18);
    out[i] = {records[i].time, records[i].status, ReadText(text)};
  }
  return static_cast<int32_t>(record_count);
}

}  // namespace vorn::baseline
