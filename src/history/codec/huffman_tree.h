// Huffman code trees of the Basic Data stream.
//
// A serialized table is a leaf count followed by, per leaf, a 16-bit weight
// (how often the symbol occurs in the block) and the symbol. Only the leaves
// travel; the codes follow from the tree built from them, so every rule of
// the construction is part of the format:
//  - nodes 0 .. L-1 are the leaves in table order; inner nodes are appended
//    from index L on in creation order; a table of L leaves has room for 2L
//    nodes;
//  - each merge joins the two active nodes of lowest weight, the lower index
//    first among equal weights; the first becomes the 0-child, the second the
//    1-child, and the new node's weight is the sum of theirs;
//  - a node whose weight reaches 0xFFFFF (the weight of the sentinel slot) is
//    never merged; merging stops when fewer than two mergeable nodes remain,
//    and the root is the last node created (the leaf itself for one leaf).
//
// Build() picks exactly the pairs of the index-order scan that rescans every
// active node per merge, in O(L log L): the leaves sorted by (weight, index)
// form one queue, the inner nodes another that is already in (weight, index)
// order, because each merge takes the two lowest weights so merged weights
// never decrease, and inner indices grow with creation. The lower of the two
// queue heads is therefore the lowest active node, ties going to the leaf,
// whose index is always lower than any inner node's.
//
// Decode() looks the next bits up in a table of up to kTableBits bits built
// with the tree; longer codes continue bit by bit from the table's node.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "history/codec/bit_reader.h"

namespace vorn::codec {

struct HuffmanLeaf {
  uint16_t weight;
  uint16_t symbol;
};

// Limits of any table: at most 5000 leaves and 10000 nodes.
inline constexpr uint32_t kMaxTreeLeaves = 5000;
inline constexpr uint32_t kMaxTreeNodes = 10000;
// Weight of the sentinel slot; nodes this heavy are never merged.
inline constexpr uint32_t kSentinelWeight = 0xFFFFF;

class CodeTree {
 public:
  // Codes up to this many bits are decoded with one table look-up.
  static constexpr unsigned kTableBits = 11;

  // Storage for trees of up to max_leaves leaves is allocated here, once;
  // Build and Decode allocate nothing.
  explicit CodeTree(uint32_t max_leaves);
  CodeTree(const CodeTree&) = delete;
  CodeTree& operator=(const CodeTree&) = delete;

  // Builds the tree of `count` leaves. Returns 0, or -301 (no leaf, more
  // than 5000 leaves, more than 10000 nodes, or more than this tree's
  // max_leaves) or -101 (a node beyond the 2L slots; cannot happen, since L
  // leaves never need more than L - 1 merges), with the message in the codec
  // error text.
  int32_t Build(const HuffmanLeaf* leaves, uint32_t count);

  // Decodes one symbol. Bits past the end of the stream read as 0 and are not
  // consumed; a one-leaf tree consumes no bits.
  uint16_t Decode(BitReader& in) const {
    uint32_t e = table_[in.Peek(table_bits_)];
    in.Skip((e >> kLengthShift) & 0xFF);
    if (e & kLeafEntry) return static_cast<uint16_t>(e);
    return DecodeLong(in, e & 0xFFFF);
  }

  // The built tree, for tests and for the encoder that derives its codes.
  uint32_t root() const { return root_; }
  uint32_t leaf_count() const { return leaf_count_; }
  uint32_t node_count() const { return node_count_; }
  bool is_leaf(uint32_t node) const { return node < leaf_count_; }
  uint32_t child(uint32_t node, unsigned bit) const { return children_[node][bit]; }
  uint16_t symbol(uint32_t leaf) const { return symbols_[leaf]; }
  uint32_t weight(uint32_t node) const { return weights_[node]; }
  // Depth of the deepest leaf reachable from the root.
  unsigned max_depth() const { return max_depth_; }

 private:
  static constexpr uint32_t kLengthShift = 16;
  static constexpr uint32_t kLeafEntry = 1u << 24;
  static constexpr uint16_t kUnreached = 0xFFFF;

  // Fills order_[0, count) with the leaves in (weight, index) order.
  void SortLeaves(uint32_t count);
  bool TakeLowest(uint32_t& leaf_head, uint32_t& inner_head, uint32_t next, uint32_t& node) const;
  void BuildTable();
  uint16_t DecodeLong(BitReader& in, uint32_t node) const;

  uint32_t max_leaves_;
  uint32_t leaf_count_ = 0;
  uint32_t node_count_ = 0;
  uint32_t root_ = 0;
  unsigned max_depth_ = 0;
  unsigned table_bits_ = 0;
  std::vector<std::array<uint16_t, 2>> children_;
  std::vector<uint32_t> weights_;
  std::vector<uint16_t> symbols_;
  std::vector<uint16_t> order_;    // leaves sorted by (weight, index)
  std::vector<uint16_t> scratch_;  // the order after the first sorting pass
  std::vector<uint16_t> depth_;    // kUnreached for nodes the root does not reach
  std::vector<uint16_t> code_;     // code of each node, meaningful up to kTableBits
  // Entry per kTableBits-bit prefix: a leaf (symbol, code length, kLeafEntry)
  // or, for longer codes, the node reached after table_bits_ bits.
  std::array<uint32_t, 1u << kTableBits> table_;
};

}  // namespace vorn::codec
