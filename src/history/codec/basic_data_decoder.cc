#include "history/codec/basic_data_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/wire.h"
#include "history/codec/bit_reader.h"
#include "history/codec/codec_error.h"
#include "history/codec/value_text.h"

namespace vorn::codec {
namespace {

// Widest leaf counts of the exponent and time tables (8-bit count fields)
// and of the mantissa table (6-bit count in version 1).
constexpr uint32_t kMaxByteTableLeaves = 255;
constexpr uint32_t kMaxMantissaLeaves = 63;

// The words of each table's failure messages.
struct TableNames {
  const char* mismatch;
  const char* too_high;
};
constexpr TableNames kStatusTable{"Status counts missmatch", "Status counts too high"};
constexpr TableNames kExponentTable{"Exponent counts missmatch", "Exponent value counts too high"};
constexpr TableNames kMantissaTable{"Mantissa counts missmatch", "Mantissa counts too high"};
constexpr TableNames kTimeTable{"Time counts missmatch", "Time counts too high"};

// Adds a delta to the running sum. Once the sum is NaN it stays that NaN:
// which operand's NaN survives NaN + NaN is up to the machine and to the
// compiler's operand order, and its sign decides between "NAN" and "-NAN".
inline void Accumulate(double& sum, double delta) {
  if (!std::isnan(sum)) sum += delta;
}

// One compressed block being expanded.
class BlockDecoder {
 public:
  BlockDecoder(BasicDataWorkspace& ws, size_t byte_count, uint32_t record_count, HistoryRecord* out)
      : ws_(ws), in_(ws.stream.data(), byte_count), count_(record_count), out_(out) {}

  int32_t Run() {
    if (int32_t rc = DecodeStatuses()) return rc;
    if (int32_t rc = DecodeValues()) return rc;
    return DecodeTimes();
  }

 private:
  // Reads a table's leaves, checks them and builds its tree.
  int32_t ReadLeaves(const TableNames& names, uint32_t leaf_count, unsigned symbol_bits,
                     CodeTree& tree) {
    HuffmanLeaf* leaves = ws_.leaves.data();
    // Only the first weight is held against the record count; the leaf count
    // is checked after it, so a table wrong in both reports the mismatch.
    if (leaf_count >= 1) {
      leaves[0] = ReadLeaf(symbol_bits);
      if (leaves[0].weight > count_) {
        return CodecFail(kCodecCountMismatch, "Failed Expand Basic Data - %s %ld vs %ld",
                         names.mismatch, static_cast<long>(leaves[0].weight),
                         static_cast<long>(count_));
      }
    }
    if (leaf_count == 0 || leaf_count > kMaxTreeLeaves || 2 * leaf_count > kMaxTreeNodes) {
      return CodecFail(kCodecCountTooHigh, "Failed Expand Basic Data - %s %ld", names.too_high,
                       static_cast<long>(leaf_count));
    }
    for (uint32_t i = 1; i < leaf_count; ++i) leaves[i] = ReadLeaf(symbol_bits);
    if (int32_t rc = tree.Build(leaves, leaf_count)) {
      // The build's message is quoted; copy it out of the text it will replace.
      char reason[200];
      std::snprintf(reason, sizeof reason, "%s", CodecLastError());
      return CodecFail(rc, "Failed Expand Basic Data - %s", reason);
    }
    return 0;
  }

  int32_t ReadTable(const TableNames& names, unsigned count_bits, unsigned symbol_bits,
                    CodeTree& tree) {
    return ReadLeaves(names, in_.Read(count_bits), symbol_bits, tree);
  }

  HuffmanLeaf ReadLeaf(unsigned symbol_bits) {
    HuffmanLeaf leaf;
    leaf.weight = static_cast<uint16_t>(in_.Read(16));
    leaf.symbol = static_cast<uint16_t>(in_.Read(symbol_bits));
    return leaf;
  }

  int32_t DecodeStatuses() {
    if (int32_t rc = ReadTable(kStatusTable, 16, 16, ws_.status_tree)) return rc;
    for (uint32_t i = 0; i < count_; ++i) out_[i].status = ws_.status_tree.Decode(in_);
    return 0;
  }

  int32_t DecodeValues() {
    if (int32_t rc = ReadTable(kExponentTable, 8, 8, ws_.exponent_tree)) return rc;
    unsigned version = 0;
    uint32_t mantissa_leaves = in_.Read(5);
    unsigned symbol_bits = 5;
    if (mantissa_leaves == 0) {
      version = in_.Read(8);
      if (version != kFormatVersion) {
        return CodecFail(kCodecBadVersion,
                         "Failed Expand Basic Data - Unrecognized version 0x%X (current is 0x%X)",
                         version, kFormatVersion);
      }
      mantissa_leaves = in_.Read(6);
      symbol_bits = 6;
    }
    if (int32_t rc = ReadLeaves(kMantissaTable, mantissa_leaves, symbol_bits, ws_.mantissa_tree))
      return rc;
    // Longer mantissas than the fraction cannot come from a valid encoder;
    // refusing them up front keeps the per-record loop free of checks.
    for (uint32_t i = 0; i < mantissa_leaves; ++i) {
      const uint32_t length = ws_.mantissa_tree.symbol(i);
      if (length > kMaxMantissaBits[version]) {
        return CodecFail(kCodecMantissaTooLong,
                         "Failed Expand Basic Data - Mantissa length too high %ld - max %ld",
                         static_cast<long>(length), static_cast<long>(kMaxMantissaBits[version]));
      }
    }
    if (version == 0) {
      DecodeSingleDeltas();
    } else {
      DecodeDoubleDeltas();
    }
    return 0;
  }

  // Biased exponent of the next delta: symbol 128 is 0, 129 .. 255 are
  // 1 .. 127, 0 .. 127 are 128 .. 255.
  uint32_t ReadExponent() { return (ws_.exponent_tree.Decode(in_) - 128u) & 0xFF; }

  void DecodeSingleDeltas() {
    double sum = 0.0;
    for (uint32_t i = 0; i < count_; ++i) {
      const uint32_t sign = in_.Read(1);
      const uint32_t exponent = ReadExponent();
      const unsigned length = ws_.mantissa_tree.Decode(in_);
      const uint32_t mantissa = in_.Read(length);
      const uint32_t bits =
          (sign << 31) | (exponent << 23) | ((mantissa << (23 - length)) & 0x7FFFFF);
      float delta;
      std::memcpy(&delta, &bits, sizeof delta);
      Accumulate(sum, static_cast<double>(delta));
      out_[i].value = RoundToValueText(sum);
    }
  }

  void DecodeDoubleDeltas() {
    double sum = 0.0;
    for (uint32_t i = 0; i < count_; ++i) {
      const uint32_t sign = in_.Read(1);
      const uint32_t exponent = ReadExponent();
      const unsigned length = ws_.mantissa_tree.Decode(in_);
      uint64_t mantissa;
      if (length <= 32) {
        mantissa = in_.Read(length);
      } else {
        const uint64_t low = in_.Read(32);  // the low part travels first
        mantissa = (uint64_t{in_.Read(length - 32)} << 32) | low;
      }
      const uint64_t biased = exponent == 0 ? 0 : exponent + 896;
      const uint64_t bits = (uint64_t{sign} << 63) | (biased << 52) | (mantissa << (52 - length));
      Accumulate(sum, BitsDouble(bits));
      out_[i].value = RoundToValueText(sum);
    }
  }

  int32_t DecodeTimes() {
    uint32_t time = in_.Read(32);
    const uint32_t step = in_.Read(32);
    if (int32_t rc = ReadTable(kTimeTable, 8, 8, ws_.time_tree)) return rc;
    // A correction of more than 32 bits cannot be read; such a symbol cannot
    // come from a valid encoder.
    for (uint32_t i = 0; i < ws_.time_tree.leaf_count(); ++i) {
      const uint32_t symbol = ws_.time_tree.symbol(i);
      if (!(symbol & 0x80) && symbol > kMaxTimeSymbol) {
        return CodecFail(kCodecTimeSymbolTooHigh,
                         "Failed Expand Basic Data - Time symbol too high %ld - max %ld",
                         static_cast<long>(symbol), static_cast<long>(kMaxTimeSymbol));
      }
    }
    out_[0].time = static_cast<int32_t>(time);
    for (uint32_t i = 1; i < count_; ++i) {
      const uint32_t symbol = ws_.time_tree.Decode(in_);
      if (symbol & 0x80) {
        time += step - in_.Read(symbol & 0x1F);
      } else {
        time += step + in_.Read(symbol);
      }
      out_[i].time = static_cast<int32_t>(time);
    }
    return 0;
  }

  BasicDataWorkspace& ws_;
  BitReader in_;
  const uint32_t count_;
  HistoryRecord* const out_;
};

int32_t DecodePlain(uint32_t record_count, const uint8_t* data, size_t byte_count,
                    HistoryRecord* out) {
  const size_t needed = size_t{record_count} * kWireRecordSize;
  if (byte_count < needed) {
    return CodecFail(kCodecShortPlainBlock,
                     "Failed Expand Basic Data - Invalid data size %ld - expect %ld",
                     static_cast<long>(byte_count), static_cast<long>(needed));
  }
  if (needed > 0 && data == nullptr) {
    return CodecFail(kCodecNoData,
                     "Failed Expand Basic Data - Open Input Bit Stream failed allocation");
  }
  WireReader in(data, needed);
  for (uint32_t i = 0; i < record_count; ++i) out[i] = ReadWireRecord(in);
  return static_cast<int32_t>(record_count);
}

}  // namespace

BasicDataWorkspace::BasicDataWorkspace()
    : stream(kMaxBlockBytes + BitReader::kPadding),
      leaves(kMaxTreeLeaves),
      status_tree(kMaxTreeLeaves),
      exponent_tree(kMaxByteTableLeaves),
      mantissa_tree(kMaxMantissaLeaves),
      time_tree(kMaxByteTableLeaves) {}

int32_t DecodeBasicData(uint32_t record_count, const uint8_t* data, size_t byte_count,
                        HistoryRecord* out, size_t capacity, BasicDataWorkspace& workspace) {
  if (byte_count > kMaxBlockBytes) {
    return CodecFail(kCodecCountTooHigh, "Failed Expand Basic Data - Byte count too high %ld",
                     static_cast<long>(byte_count));
  }
  // Nothing in the format bounds the record count but the output's room.
  const size_t limit = std::min<size_t>(capacity, kMaxBlockRecords);
  if (record_count > limit) {
    return CodecFail(kCodecTooManyRecords,
                     "Failed Expand Basic Data - Record count too high %ld - max %ld",
                     static_cast<long>(record_count), static_cast<long>(limit));
  }
  if (record_count < kPlainBlockRecords) return DecodePlain(record_count, data, byte_count, out);
  if (data == nullptr) {
    return CodecFail(kCodecNoData,
                     "Failed Expand Basic Data - Open Input Bit Stream failed allocation");
  }
  std::memcpy(workspace.stream.data(), data, byte_count);
  std::memset(workspace.stream.data() + byte_count, 0, BitReader::kPadding);
  BlockDecoder decoder(workspace, byte_count, record_count, out);
  if (int32_t rc = decoder.Run()) return rc;
  return static_cast<int32_t>(record_count);
}

}  // namespace vorn::codec
