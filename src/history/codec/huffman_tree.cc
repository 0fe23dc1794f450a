#include "history/codec/huffman_tree.h"

#include <algorithm>

#include "history/codec/codec_error.h"

namespace vorn::codec {

CodeTree::CodeTree(uint32_t max_leaves)
    : max_leaves_(max_leaves),
      children_(2 * size_t{max_leaves}),
      weights_(2 * size_t{max_leaves}),
      symbols_(max_leaves),
      order_(max_leaves),
      scratch_(max_leaves),
      depth_(2 * size_t{max_leaves}),
      code_(2 * size_t{max_leaves}) {}

int32_t CodeTree::Build(const HuffmanLeaf* leaves, uint32_t count) {
  const uint32_t capacity = 2 * count;
  // An empty table has no root; callers refuse it before building, and the
  // build refuses it too rather than produce a tree that cannot decode.
  if (count == 0 || count > kMaxTreeLeaves || capacity > kMaxTreeNodes || count > max_leaves_) {
    return CodecFail(kCodecCountMismatch,
                     "BuildTree() failed - number of values = %ld, max values = %ld",
                     static_cast<long>(count), static_cast<long>(capacity));
  }
  leaf_count_ = count;
  for (uint32_t i = 0; i < count; ++i) {
    weights_[i] = leaves[i].weight;
    symbols_[i] = leaves[i].symbol;
  }
  SortLeaves(count);

  uint32_t leaf_head = 0;       // next unmerged leaf, as a position in order_
  uint32_t inner_head = count;  // next unmerged inner node
  uint32_t next = count;        // index of the next node to create
  for (;;) {
    uint32_t a = 0, b = 0;
    if (!TakeLowest(leaf_head, inner_head, next, a) || !TakeLowest(leaf_head, inner_head, next, b))
      break;
    if (next + 1 > capacity) {
      return CodecFail(kCodecTreeOverflow,
                       "BuildTree() failed - exceeded maximum number of entries %ld/%ld",
                       static_cast<long>(next), static_cast<long>(capacity));
    }
    children_[next] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b)};
    weights_[next] = weights_[a] + weights_[b];
    ++next;
  }
  node_count_ = next;
  root_ = next - 1;
  BuildTable();
  return 0;
}

// Leaf weights are 16 bits and equal weights keep their index order, so two
// stable counting passes (low byte, then high byte) give the (weight, index)
// order in time linear in the leaf count; a table may have 5000 leaves.
void CodeTree::SortLeaves(uint32_t count) {
  uint32_t starts[2][257] = {};
  for (uint32_t i = 0; i < count; ++i) {
    ++starts[0][(weights_[i] & 0xFF) + 1];
    ++starts[1][(weights_[i] >> 8) + 1];
  }
  for (auto& pass : starts) {
    for (size_t b = 1; b < 257; ++b) pass[b] += pass[b - 1];
  }
  for (uint32_t i = 0; i < count; ++i) {
    scratch_[starts[0][weights_[i] & 0xFF]++] = static_cast<uint16_t>(i);
  }
  for (uint32_t j = 0; j < count; ++j) {
    const uint16_t leaf = scratch_[j];
    order_[starts[1][weights_[leaf] >> 8]++] = leaf;
  }
}

// Takes the active node of lowest (weight, index) that may still be merged.
bool CodeTree::TakeLowest(uint32_t& leaf_head, uint32_t& inner_head, uint32_t next,
                          uint32_t& node) const {
  const bool has_leaf = leaf_head < leaf_count_;
  const bool has_inner = inner_head < next;
  if (!has_leaf && !has_inner) return false;
  const bool take_leaf =
      has_leaf && (!has_inner || weights_[order_[leaf_head]] <= weights_[inner_head]);
  const uint32_t candidate = take_leaf ? order_[leaf_head] : inner_head;
  if (weights_[candidate] >= kSentinelWeight) return false;
  (take_leaf ? leaf_head : inner_head) += 1;
  node = candidate;
  return true;
}

void CodeTree::BuildTable() {
  // Children always have lower indices than their parent, so one pass from
  // the root downwards sees every parent before its children.
  std::fill(depth_.begin(), depth_.begin() + node_count_, kUnreached);
  depth_[root_] = 0;
  code_[root_] = 0;
  max_depth_ = 0;
  for (uint32_t n = root_ + 1; n-- > 0;) {
    if (depth_[n] == kUnreached) continue;
    if (is_leaf(n)) {
      max_depth_ = std::max<unsigned>(max_depth_, depth_[n]);
      continue;
    }
    for (unsigned bit = 0; bit < 2; ++bit) {
      uint32_t c = children_[n][bit];
      depth_[c] = static_cast<uint16_t>(depth_[n] + 1);
      code_[c] = static_cast<uint16_t>((code_[n] << 1) | bit);
    }
  }

  // The leaves at depth <= K and the inner nodes at depth K split the 2^K
  // prefixes between them, so every table entry is written exactly once.
  const unsigned k = std::min(max_depth_, kTableBits);
  table_bits_ = k;
  for (uint32_t n = 0; n <= root_; ++n) {
    const unsigned d = depth_[n];
    if (d == kUnreached || d > k) continue;
    if (is_leaf(n)) {
      const uint32_t entry = symbols_[n] | (d << kLengthShift) | kLeafEntry;
      const uint32_t first = uint32_t{code_[n]} << (k - d);
      std::fill_n(table_.begin() + first, size_t{1} << (k - d), entry);
    } else if (d == k) {
      table_[code_[n]] = n | (k << kLengthShift);
    }
  }
}

uint16_t CodeTree::DecodeLong(BitReader& in, uint32_t node) const {
  while (!is_leaf(node)) {
    node = children_[node][in.Peek(1)];
    in.Skip(1);
  }
  return symbols_[node];
}

}  // namespace vorn::codec
