#include "devserver/basic_data_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <tuple>

#include "base/wire.h"
#include "history/codec/basic_data_decoder.h"
#include "history/codec/value_text.h"

namespace vorn::devserver {

using codec::HistoryRecord;
using codec::HuffmanLeaf;

void BitWriter::Flush(std::vector<uint8_t>& out, uint64_t pending, unsigned bits) {
  for (; bits >= 8; bits -= 8) out.push_back(static_cast<uint8_t>(pending >> (bits - 8)));
  if (bits > 0) out.push_back(static_cast<uint8_t>(pending << (8 - bits)));
}

std::vector<uint8_t> BitWriter::bytes() const {
  std::vector<uint8_t> out = bytes_;
  Flush(out, pending_, pending_bits_);
  return out;
}

std::vector<uint8_t> BitWriter::Take() {
  Flush(bytes_, pending_, pending_bits_);
  pending_bits_ = 0;
  return std::move(bytes_);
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
  const auto count = static_cast<uint32_t>(leaves.size());
  codec::CodeTree tree(count);
  if (tree.Build(leaves.data(), count) != 0) return false;
  codes_.resize(count);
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
      codes_[p.node] = p.code;
      continue;
    }
    if (p.code.length == 64) return false;
    for (unsigned bit = 0; bit < 2; ++bit) {
      pending.push_back({tree.child(p.node, bit), {(p.code.bits << 1) | bit, p.code.length + 1}});
    }
  }
  // Exponent, mantissa length and time symbols are all below 256.
  constexpr uint16_t kSmallSymbols = 256;
  small_.assign(kSmallSymbols, 0);
  by_symbol_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    if (leaves[i].symbol < kSmallSymbols) small_[leaves[i].symbol] = i;
    by_symbol_.push_back({leaves[i].symbol, i});
  }
  // Stable, so the last leaf of a symbol given twice ends its run.
  std::stable_sort(by_symbol_.begin(), by_symbol_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

size_t CodeBook::Index(uint16_t symbol) const {
  if (symbol < small_.size()) return small_[symbol];
  auto it = std::upper_bound(by_symbol_.begin(), by_symbol_.end(), symbol,
                             [](uint16_t s, const auto& entry) { return s < entry.first; });
  return std::prev(it)->second;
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

// The double n ulps away from a positive finite v (the bits of positive
// doubles count up with their values, across binades too).
double Ulps(double v, int n) { return BitsDouble(DoubleBits(v) + static_cast<uint64_t>(n)); }

// Whether a running sum reads back as the target value, as
// RoundToValueText(sum) == target would say. Almost every sum is decided by
// comparing it with the target's half-way points, with two ulps of margin
// around each (they are within half an ulp of the true points); the few
// sums inside a margin, and targets without such points (zero, extreme
// magnitudes), are decided by RoundToValueText itself.
class ReadBack {
 public:
  explicit ReadBack(double target) : target_(target), negative_(std::signbit(target)) {
    double below = 0, above = 0;
    grid_ = codec::ValueTextHalfway(std::fabs(target), &below, &above);
    if (grid_) {
      out_below_ = Ulps(below, -2);
      in_below_ = Ulps(below, 2);
      in_above_ = Ulps(above, -2);
      out_above_ = Ulps(above, 2);
    }
  }

  bool Hits(double sum) const {
    if (grid_) {
      // The text of -x is "-" and the text of x: a negative target is met
      // where its magnitude is met by the sum's negation.
      const double x = negative_ ? -sum : sum;
      if (!(x >= out_below_ && x <= out_above_)) return false;  // NaN too
      if (x > in_below_ && x < in_above_) return true;
    }
    return SlowHits(sum);
  }

  // The signed range outside which no sum hits; false when unknown.
  bool Range(double* low, double* high) const {
    if (!grid_) return false;
    *low = negative_ ? -out_above_ : out_below_;
    *high = negative_ ? -out_below_ : out_above_;
    return true;
  }

 private:
  [[gnu::noinline]] bool SlowHits(double sum) const {
    return SameBits(codec::RoundToValueText(sum), target_);
  }

  double target_;
  bool negative_;
  bool grid_ = false;
  double out_below_ = 0, in_below_ = 0, in_above_ = 0, out_above_ = 0;
};

// Tries one delta: when the running sum plus it reads back as the target and
// the format can carry it, the sum moves on and its code is returned.
inline std::optional<DeltaCode> TryDelta(double candidate, const ReadBack& target, double& sum,
                                         unsigned version) {
  const double next = sum + candidate;
  if (!target.Hits(next)) return std::nullopt;
  auto code = version == 0 ? SplitFloat(static_cast<float>(candidate)) : SplitDouble(candidate);
  if (code) sum = next;
  return code;
}

// The fewest fraction bits a cut of `difference` needs before it can land
// where `target` reads back, so that the cuts below it need not be tried.
// A cut to `kept` bits is a multiple of 2^(E - kept), E the exponent of the
// difference, and lies between 2^E and 2^(E+1) in magnitude; a sum can only
// hit inside the target's range, so a cut needs a multiple of its step in
// that range (less the sum, widened by far more than the roundings of the
// sum and of this arithmetic). The coarsest step with a multiple there gives
// the answer; with none at all, no cut can hit. 0 when nothing is known.
template <typename Real, typename Bits>
unsigned FirstPossibleCut(Real difference, unsigned fraction_bits, const ReadBack& target,
                          double sum) {
  double low = 0, high = 0;
  if (!target.Range(&low, &high)) return 0;
  const auto bits = std::bit_cast<Bits>(difference);
  const auto exponent_mask = static_cast<Bits>(~Bits{0} >> (fraction_bits + 1));
  const auto biased = static_cast<int>((bits >> fraction_bits) & exponent_mask);
  if (biased == 0 || static_cast<Bits>(biased) == exponent_mask) return 0;
  const int exponent = biased - static_cast<int>(exponent_mask >> 1);

  // In units of the finest step, where every cut is a whole number.
  const int scale = static_cast<int>(fraction_bits) - exponent;
  if (scale < -1000 || scale > 1000) return 0;
  const double unit_scale = BitsDouble(static_cast<uint64_t>(1023 + scale) << 52);  // 2^scale

  const double magnitude = std::max({std::fabs(low), std::fabs(high), std::fabs(sum)});
  const double slack = magnitude * 0x1p-45;
  double lowest = (low - sum) - slack;
  double highest = (high - sum) + slack;
  if (std::signbit(difference)) std::tie(lowest, highest) = std::pair(-highest, -lowest);
  const double floor_units = static_cast<double>(uint64_t{1} << fraction_bits);
  const double lo = std::max(lowest * unit_scale, floor_units);
  const double hi = std::min(highest * unit_scale, 2 * floor_units);
  if (!(lo <= hi)) return fraction_bits + 1;
  const auto lo_units = static_cast<uint64_t>(std::ceil(lo));
  const auto hi_units = static_cast<uint64_t>(std::floor(hi));
  if (lo_units > hi_units) return fraction_bits + 1;
  // The highest bit where lo - 1 and hi differ is the coarsest step (2^p)
  // with a multiple in [lo, hi].
  const int p = std::bit_width((lo_units - 1) ^ hi_units) - 1;
  return p >= static_cast<int>(fraction_bits) ? 0 : fraction_bits - static_cast<unsigned>(p);
}

// The difference cut to 0, 1, 2, ... of its fraction bits (rounded to
// nearest; a carry into the next binade is still exact), then its two
// neighbours: the first that lands where `target` reads back. Cuts that
// cannot land there are skipped.
template <typename Real, typename Bits>
std::optional<DeltaCode> ShortestDelta(Real difference, unsigned fraction_bits,
                                       const ReadBack& target, double& sum, unsigned version) {
  const auto bits = std::bit_cast<Bits>(difference);
  const unsigned first = FirstPossibleCut<Real, Bits>(difference, fraction_bits, target, sum);
  for (unsigned kept = first; kept <= fraction_bits; ++kept) {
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
  const ReadBack read_back(target);
  if (auto code = TryDelta(0.0, read_back, sum, version)) return code;
  const double difference = target - sum;
  if (version == 0) {
    return ShortestDelta<float, uint32_t>(static_cast<float>(difference), 23, read_back, sum,
                                          version);
  }
  return ShortestDelta<double, uint64_t>(difference, 52, read_back, sum, version);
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

// A symbol histogram of a table whose symbols are below N.
template <size_t N>
struct Histogram {
  std::array<uint16_t, N> counts{};
  size_t distinct = 0;

  void Add(uint16_t symbol) { distinct += counts[symbol]++ == 0; }
  // Leaves in symbol order.
  std::vector<HuffmanLeaf> Leaves() const {
    std::vector<HuffmanLeaf> leaves;
    leaves.reserve(distinct);
    for (size_t symbol = 0; symbol < N; ++symbol) {
      if (counts[symbol] != 0) leaves.push_back({counts[symbol], static_cast<uint16_t>(symbol)});
    }
    return leaves;
  }
};

// Leaves of the status table, in symbol order.
std::vector<HuffmanLeaf> StatusLeaves(std::span<const HistoryRecord> records) {
  std::vector<uint16_t> statuses;
  statuses.reserve(records.size());
  for (const HistoryRecord& r : records) statuses.push_back(r.status);
  std::sort(statuses.begin(), statuses.end());
  std::vector<HuffmanLeaf> leaves;
  for (size_t i = 0; i < statuses.size();) {
    size_t j = i;
    while (j < statuses.size() && statuses[j] == statuses[i]) ++j;
    leaves.push_back({static_cast<uint16_t>(j - i), statuses[i]});
    i = j;
  }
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
  deltas.reserve(n);
  Histogram<256> exponent_counts;
  Histogram<64> length_counts;  // at most 52 mantissa bits
  Histogram<256> time_counts;   // 0x80 | 5 bits at most
  double sum = 0.0;
  for (const HistoryRecord& r : records) {
    if (!std::isfinite(r.value)) return std::nullopt;
    auto delta = ChooseDelta(codec::RoundToValueText(r.value), sum, version);
    if (!delta) return std::nullopt;
    deltas.push_back(*delta);
    exponent_counts.Add(delta->exponent_symbol);
    length_counts.Add(delta->length);
  }
  if (exponent_counts.distinct > 255) return std::nullopt;

  std::vector<uint32_t> steps;
  steps.reserve(n);
  for (size_t i = 1; i < n; ++i) {
    steps.push_back(static_cast<uint32_t>(records[i].time) -
                    static_cast<uint32_t>(records[i - 1].time));
  }
  const uint32_t base_step = BaseStep(steps);
  std::vector<TimeCode> corrections;
  corrections.reserve(n);
  for (uint32_t step : steps) {
    corrections.push_back(CorrectionCode(step - base_step));
    time_counts.Add(corrections.back().symbol);
  }

  const auto status_leaves = StatusLeaves(records);
  const auto exponent_leaves = exponent_counts.Leaves();
  const auto length_leaves = length_counts.Leaves();
  const auto time_leaves = time_counts.Leaves();
  CodeBook status_codes, exponent_codes, length_codes, time_codes;
  if (!status_codes.Build(status_leaves) || !exponent_codes.Build(exponent_leaves) ||
      !length_codes.Build(length_leaves) || !time_codes.Build(time_leaves)) {
    return std::nullopt;
  }

  BitWriter out;
  out.Reserve(codec::kMaxBlockBytes + 8);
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
  if (out.bit_count() > codec::kMaxBlockBytes * 8) return std::nullopt;
  return out.Take();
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
