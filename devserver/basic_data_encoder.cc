#include "devserver/basic_data_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>

#include "base/wire.h"
#include "history/codec/basic_data_decoder.h"
#include "history/codec/value_text.h"

namespace vorn::devserver {

using codec::HistoryRecord;
using codec::HuffmanLeaf;

void BitWriter::Write(uint64_t value, unsigned n) {
  for (unsigned i = n; i-- > 0;) {
    if (bit_count_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80u >> (bit_count_ % 8));
    ++bit_count_;
  }
}

void WriteLeaves(BitWriter& out, std::span<const HuffmanLeaf> leaves, unsigned symbol_bits) {
  for (const HuffmanLeaf& leaf : leaves) {
    out.Write(leaf.weight, 16);
    out.Write(leaf.symbol, symbol_bits);
  }
}

void WriteTable(BitWriter& out, std::span<const HuffmanLeaf> leaves, unsigned count_bits,
                unsigned symbol_bits) {
  out.Write(leaves.size(), count_bits);
  WriteLeaves(out, leaves, symbol_bits);
}

bool CodeBook::Build(std::span<const HuffmanLeaf> leaves) {
  codes_.clear();
  const auto count = static_cast<uint32_t>(leaves.size());
  codec::CodeTree tree(count);
  if (tree.Build(leaves.data(), count) != 0) return false;
  // Walk from the root; a node's code is its parent's plus the branch bit.
  struct Pending {
    uint32_t node;
    Code code;
  };
  std::vector<Pending> pending{{tree.root(), {0, 0}}};
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    if (tree.is_leaf(p.node)) {
      codes_[tree.symbol(p.node)] = p.code;
      continue;
    }
    if (p.code.length == 64) return false;
    for (unsigned bit = 0; bit < 2; ++bit) {
      pending.push_back({tree.child(p.node, bit), {(p.code.bits << 1) | bit, p.code.length + 1}});
    }
  }
  return true;
}

void CodeBook::Write(BitWriter& out, uint16_t symbol) const {
  const Code& code = codes_.at(symbol);
  out.Write(code.bits, code.length);
}

namespace {

// One value delta as the stream carries it.
struct DeltaCode {
  uint32_t sign = 0;
  uint16_t exponent_symbol = 128;  // e = 0
  uint16_t length = 0;
  uint64_t mantissa = 0;
};

uint16_t ExponentSymbol(uint32_t e) { return static_cast<uint16_t>((e + 128) & 0xFF); }

// Mantissa bits of a fraction of fraction_bits bits: the shortest top part
// that holds every set bit.
void SplitFraction(uint64_t fraction, unsigned fraction_bits, DeltaCode& code) {
  code.length = fraction ? static_cast<uint16_t>(fraction_bits - std::countr_zero(fraction)) : 0;
  code.mantissa = fraction >> (fraction_bits - code.length);
}

// Version 1: a double whose biased exponent is 0 or 897 .. 1151.
std::optional<DeltaCode> SplitDouble(double d) {
  const uint64_t bits = DoubleBits(d);
  const uint32_t biased = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  DeltaCode code;
  code.sign = static_cast<uint32_t>(bits >> 63);
  if (biased != 0) {
    if (biased < 897 || biased > 1151) return std::nullopt;
    code.exponent_symbol = ExponentSymbol(biased - 896);
  }
  SplitFraction(bits & 0xFFFFFFFFFFFFFu, 52, code);
  return code;
}

// Version 0: a finite float.
std::optional<DeltaCode> SplitFloat(float f) {
  const auto bits = std::bit_cast<uint32_t>(f);
  const uint32_t biased = (bits >> 23) & 0xFF;
  if (biased == 0xFF) return std::nullopt;
  DeltaCode code;
  code.sign = bits >> 31;
  code.exponent_symbol = ExponentSymbol(biased);
  SplitFraction(bits & 0x7FFFFF, 23, code);
  return code;
}

bool SameBits(double a, double b) { return DoubleBits(a) == DoubleBits(b); }

// Tries one delta: when the running sum plus it reads back as `target` and
// the format can carry it, the sum moves on and its code is returned.
std::optional<DeltaCode> TryDelta(double candidate, double target, double& sum, unsigned version) {
  const double next = sum + candidate;
  if (!SameBits(codec::RoundToValueText(next), target)) return std::nullopt;
  auto code = version == 0 ? SplitFloat(static_cast<float>(candidate)) : SplitDouble(candidate);
  if (code) sum = next;
  return code;
}

// The difference cut to 0, 1, 2, ... of its fraction bits (rounded to
// nearest; a carry into the next binade is still exact), then its two
// neighbours: the first that lands where `target` reads back.
template <typename Real, typename Bits>
std::optional<DeltaCode> ShortestDelta(Real difference, unsigned fraction_bits, double target,
                                       double& sum, unsigned version) {
  const auto bits = std::bit_cast<Bits>(difference);
  for (unsigned kept = 0; kept <= fraction_bits; ++kept) {
    const unsigned dropped = fraction_bits - kept;
    const Bits half = dropped ? Bits{1} << (dropped - 1) : 0;
    const Bits shortened = (bits + half) & ~((Bits{1} << dropped) - 1);
    if (auto code = TryDelta(std::bit_cast<Real>(shortened), target, sum, version)) return code;
  }
  for (Real neighbour :
       {std::nextafter(difference, Real{INFINITY}), std::nextafter(difference, -Real{INFINITY})}) {
    if (auto code = TryDelta(neighbour, target, sum, version)) return code;
  }
  return std::nullopt;
}

// Chooses the delta that moves the decoder's running sum to a value reading
// back as `target`; nullopt when none is found. Any sum inside the target's
// 8-digit rounding interval will do, so the cheapest delta that lands there
// is taken: zero (repeated values), else the shortest mantissa.
std::optional<DeltaCode> ChooseDelta(double target, double& sum, unsigned version) {
  if (auto code = TryDelta(0.0, target, sum, version)) return code;
  const double difference = target - sum;
  if (version == 0)
    return ShortestDelta<float, uint32_t>(static_cast<float>(difference), 23, target, sum, version);
  return ShortestDelta<double, uint64_t>(difference, 52, target, sum, version);
}

// Time correction of one record: its symbol and the bits that follow.
struct TimeCode {
  uint16_t symbol;
  uint32_t bits;
};

TimeCode CorrectionCode(uint32_t correction) {
  const auto signed_correction = static_cast<int32_t>(correction);
  if (signed_correction >= 0 || correction == 0x80000000u) {
    // 2^31 has no negative form (5-bit counts); as +2^31 it wraps the same.
    return {static_cast<uint16_t>(std::bit_width(correction)), correction};
  }
  const uint32_t magnitude = 0u - correction;
  return {static_cast<uint16_t>(0x80 | std::bit_width(magnitude)), magnitude};
}

// The most frequent step between consecutive times (the smallest of equals).
uint32_t BaseStep(std::span<const uint32_t> steps) {
  std::vector<uint32_t> sorted(steps.begin(), steps.end());
  std::sort(sorted.begin(), sorted.end());
  uint32_t best = sorted.front();
  size_t best_run = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > best_run) {
      best_run = j - i;
      best = sorted[i];
    }
    i = j;
  }
  return best;
}

// Leaves of a symbol histogram, in symbol order.
std::vector<HuffmanLeaf> LeavesOf(const std::map<uint16_t, uint16_t>& counts) {
  std::vector<HuffmanLeaf> leaves;
  for (const auto& [symbol, count] : counts) leaves.push_back({count, symbol});
  return leaves;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeBasicData(std::span<const HistoryRecord> records,
                                                    unsigned version) {
  const size_t n = records.size();
  if (n < codec::kPlainBlockRecords || n > codec::kMaxBlockRecords ||
      version > codec::kFormatVersion) {
    return std::nullopt;
  }

  std::vector<DeltaCode> deltas;
  std::map<uint16_t, uint16_t> status_counts, exponent_counts, length_counts, time_counts;
  double sum = 0.0;
  for (const HistoryRecord& r : records) {
    if (!std::isfinite(r.value)) return std::nullopt;
    auto delta = ChooseDelta(codec::RoundToValueText(r.value), sum, version);
    if (!delta) return std::nullopt;
    deltas.push_back(*delta);
    ++status_counts[r.status];
    ++exponent_counts[delta->exponent_symbol];
    ++length_counts[delta->length];
  }
  if (exponent_counts.size() > 255) return std::nullopt;

  std::vector<uint32_t> steps;
  for (size_t i = 1; i < n; ++i) {
    steps.push_back(static_cast<uint32_t>(records[i].time) -
                    static_cast<uint32_t>(records[i - 1].time));
  }
  const uint32_t base_step = BaseStep(steps);
  std::vector<TimeCode> corrections;
  for (uint32_t step : steps) {
    corrections.push_back(CorrectionCode(step - base_step));
    ++time_counts[corrections.back().symbol];
  }

  const auto status_leaves = LeavesOf(status_counts);
  const auto exponent_leaves = LeavesOf(exponent_counts);
  const auto length_leaves = LeavesOf(length_counts);
  const auto time_leaves = LeavesOf(time_counts);
  CodeBook status_codes, exponent_codes, length_codes, time_codes;
  if (!status_codes.Build(status_leaves) || !exponent_codes.Build(exponent_leaves) ||
      !length_codes.Build(length_leaves) || !time_codes.Build(time_leaves)) {
    return std::nullopt;
  }

  BitWriter out;
  WriteTable(out, status_leaves, 16, 16);
  for (const HistoryRecord& r : records) status_codes.Write(out, r.status);
  WriteTable(out, exponent_leaves, 8, 8);
  if (version == 0) {
    WriteTable(out, length_leaves, 5, 5);  // the non-zero head is the leaf count
  } else {
    out.Write(0, 5);
    out.Write(version, 8);
    WriteTable(out, length_leaves, 6, 6);
  }
  for (const DeltaCode& d : deltas) {
    out.Write(d.sign, 1);
    exponent_codes.Write(out, d.exponent_symbol);
    length_codes.Write(out, d.length);
    if (d.length <= 32) {
      out.Write(d.mantissa, d.length);
    } else {
      out.Write(d.mantissa & 0xFFFFFFFFu, 32);  // the low part travels first
      out.Write(d.mantissa >> 32, d.length - 32u);
    }
  }
  out.Write(static_cast<uint32_t>(records[0].time), 32);
  out.Write(base_step, 32);
  WriteTable(out, time_leaves, 8, 8);
  for (const TimeCode& c : corrections) {
    time_codes.Write(out, c.symbol);
    out.Write(c.bits, c.symbol & 0x80 ? c.symbol & 0x1F : c.symbol);
  }
  if (out.bytes().size() > codec::kMaxBlockBytes) return std::nullopt;
  return out.bytes();
}

namespace {

std::vector<uint8_t> PlainBlock(std::span<const HistoryRecord> records, uint8_t type) {
  const size_t byte_count = records.size() * codec::kWireRecordSize;
  std::vector<uint8_t> body(codec::kBlockHeadSize + byte_count);
  WireWriter out(body.data(), body.size());
  codec::WriteBlockHead(
      out, {type, static_cast<uint32_t>(records.size()), static_cast<uint16_t>(byte_count)});
  for (const HistoryRecord& r : records) codec::WriteWireRecord(out, r);
  return body;
}

}  // namespace

std::vector<uint8_t> EncodeHistoryBlock(std::span<const HistoryRecord> records,
                                        const BlockOptions& options) {
  if (records.size() < codec::kPlainBlockRecords) {
    return PlainBlock(
        records, options.small_as_basic_data ? codec::kBlockTypeBasicData : codec::kBlockTypePlain);
  }
  if (options.compress) {
    if (auto stream = EncodeBasicData(records, options.version)) {
      std::vector<uint8_t> body(codec::kBlockHeadSize + stream->size());
      WireWriter out(body.data(), body.size());
      codec::WriteBlockHead(out, {codec::kBlockTypeBasicData, static_cast<uint32_t>(records.size()),
                                  static_cast<uint16_t>(stream->size())});
      out.Bytes(stream->data(), stream->size());
      return body;
    }
  }
  return PlainBlock(records, codec::kBlockTypePlain);
}

std::vector<std::vector<uint8_t>> EncodeHistoryBlocks(std::span<const HistoryRecord> records,
                                                      const BlockOptions& options) {
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t first = 0; first < records.size(); first += codec::kMaxBlockRecords) {
    const size_t count = std::min<size_t>(codec::kMaxBlockRecords, records.size() - first);
    blocks.push_back(EncodeHistoryBlock(records.subspan(first, count), options));
  }
  return blocks;
}

}  // namespace vorn::devserver
