// Code trees: the codes follow from the construction rules, so the fast
// build must pick exactly the pairs of the index-order scan, and the table
// decoder must read exactly the codes of the tree.
#include "history/codec/huffman_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../../bench/basic_data_baseline.h"
#include "history/codec/codec_error.h"

namespace vorn::codec {
namespace {

std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() + BitReader::kPadding, 0);
  return bytes;
}

TEST(CodeTree, ExampleTree) {
  const HuffmanLeaf leaves[] = {{5, 1}, {5, 2}, {10, 3}};
  CodeTree tree(3);
  ASSERT_EQ(tree.Build(leaves, 3), 0);
  // Leaf 0 (zero child) and leaf 1 (one child) make node 3 of weight 10;
  // leaf 2 has the lower index among the weights 10, so it is node 4's zero
  // child and node 3 its one child.
  EXPECT_EQ(tree.child(3, 0), 0u);
  EXPECT_EQ(tree.child(3, 1), 1u);
  EXPECT_EQ(tree.weight(3), 10u);
  EXPECT_EQ(tree.root(), 4u);
  EXPECT_EQ(tree.child(4, 0), 2u);
  EXPECT_EQ(tree.child(4, 1), 3u);

  // 0 -> 3, 10 -> 1, 11 -> 2: the bits 0 10 11 0 are 0101 1000.
  auto data = Padded({0x58});
  BitReader in(data.data(), 1);
  EXPECT_EQ(tree.Decode(in), 3);
  EXPECT_EQ(tree.Decode(in), 1);
  EXPECT_EQ(tree.Decode(in), 2);
  EXPECT_EQ(tree.Decode(in), 3);
  EXPECT_EQ(in.bit_position(), 6u);
}

TEST(CodeTree, DecodingPastTheEndFollowsTheZeroBranch) {
  const HuffmanLeaf leaves[] = {{5, 1}, {5, 2}, {10, 3}};
  CodeTree tree(3);
  ASSERT_EQ(tree.Build(leaves, 3), 0);
  auto data = Padded({0x01});  // seven zeros, then 1
  BitReader in(data.data(), 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tree.Decode(in), 3);
  EXPECT_EQ(tree.Decode(in), 1);  // 1, then a 0 that is not there
  EXPECT_EQ(tree.Decode(in), 3);
  EXPECT_EQ(in.bit_position(), 8u);
}

TEST(CodeTree, OneLeafConsumesNoBits) {
  const HuffmanLeaf leaf[] = {{10, 0xBEEF}};
  CodeTree tree(1);
  ASSERT_EQ(tree.Build(leaf, 1), 0);
  EXPECT_EQ(tree.root(), 0u);
  auto data = Padded({0xFF});
  BitReader in(data.data(), 1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(tree.Decode(in), 0xBEEF);
  EXPECT_EQ(in.bit_position(), 0u);
}

TEST(CodeTree, RefusesTablesBeyondItsLimits) {
  std::vector<HuffmanLeaf> leaves(kMaxTreeLeaves + 1, HuffmanLeaf{1, 0});
  CodeTree tree(kMaxTreeLeaves + 1);
  EXPECT_EQ(tree.Build(leaves.data(), kMaxTreeLeaves + 1), -301);
  EXPECT_STREQ(CodecLastError(),
               "BuildTree() failed - number of values = 5001, max values = 10002");
  EXPECT_EQ(tree.Build(leaves.data(), 0), -301);
  EXPECT_STREQ(CodecLastError(), "BuildTree() failed - number of values = 0, max values = 0");
  EXPECT_EQ(tree.Build(leaves.data(), kMaxTreeLeaves), 0);
}

// The literal scan of the reference decoder, over the same leaves.
baseline::Table ReferenceTree(const std::vector<HuffmanLeaf>& leaves) {
  baseline::Table t;
  t.leaf_count = static_cast<uint32_t>(leaves.size());
  t.nodes.resize(2 * leaves.size());
  for (size_t i = 0; i < leaves.size(); ++i) {
    t.nodes[i].weight = leaves[i].weight;
    t.nodes[i].symbol = leaves[i].symbol;
    t.nodes[i].leaf = true;
    t.nodes[i].active = true;
  }
  EXPECT_EQ(baseline::BuildTree(t), 0);
  return t;
}

void ExpectSameTree(const std::vector<HuffmanLeaf>& leaves, const std::string& what) {
  CodeTree tree(static_cast<uint32_t>(leaves.size()));
  ASSERT_EQ(tree.Build(leaves.data(), static_cast<uint32_t>(leaves.size())), 0) << what;
  const baseline::Table reference = ReferenceTree(leaves);
  ASSERT_EQ(tree.root(), reference.root) << what;
  for (uint32_t n = tree.leaf_count(); n < tree.node_count(); ++n) {
    ASSERT_EQ(tree.child(n, 0), reference.nodes[n].zero) << what << " node " << n;
    ASSERT_EQ(tree.child(n, 1), reference.nodes[n].one) << what << " node " << n;
  }
  // Nothing was merged after the last node of the fast build.
  if (tree.node_count() < 2 * leaves.size()) {
    EXPECT_FALSE(reference.nodes[tree.node_count()].active) << what;
  }

  // Decode the same random bits, well past their end, with both.
  std::mt19937 rng(static_cast<uint32_t>(leaves.size()));
  std::vector<uint8_t> bytes(64);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  auto padded = Padded(bytes);
  BitReader in(padded.data(), bytes.size());
  baseline::MaskBitReader reference_in(bytes.data(), bytes.size());
  for (int i = 0; i < 600; ++i) {
    ASSERT_EQ(tree.Decode(in), baseline::DecodeSymbol(reference_in, reference))
        << what << " symbol " << i;
  }
}

TEST(CodeTree, PicksTheSamePairsAsTheIndexOrderScan) {
  std::mt19937 rng(7);
  struct Shape {
    const char* name;
    uint32_t max_weight;
  };
  // Narrow weights make many ties; zero weights make deep codes; full 16-bit
  // weights reach the sentinel weight, whose nodes are never merged.
  const Shape shapes[] = {
      {"ties", 3}, {"zeros", 1}, {"small", 20}, {"wide", 1000}, {"full", 65535}};
  for (const Shape& shape : shapes) {
    for (uint32_t size : {1u, 2u, 3u, 5u, 17u, 64u, 255u, 1000u}) {
      std::vector<HuffmanLeaf> leaves(size);
      for (uint32_t i = 0; i < size; ++i) {
        leaves[i] = {static_cast<uint16_t>(rng() % (shape.max_weight + 1)),
                     static_cast<uint16_t>(i * 7)};
      }
      ExpectSameTree(leaves, std::string(shape.name) + " " + std::to_string(size));
    }
  }
}

TEST(CodeTree, CodesLongerThanTheTableDecodeBitByBit) {
  // Doubling weights give a comb: codes 1, 01, 001, ... up to 17 bits.
  std::vector<HuffmanLeaf> leaves;
  for (uint16_t i = 0; i < 17; ++i)
    leaves.push_back({static_cast<uint16_t>(1u << (i < 16 ? i : 15)), i});
  CodeTree tree(17);
  ASSERT_EQ(tree.Build(leaves.data(), 17), 0);
  EXPECT_GT(tree.max_depth(), CodeTree::kTableBits);
  ExpectSameTree(leaves, "comb");
}

TEST(CodeTree, NodesReachingTheSentinelWeightAreNeverMerged) {
  // 40 leaves of 65535: pairs merge up to 1048560, but 2097120 is not below
  // the sentinel, so merging stops with several roots and the last node made
  // is the tree's root.
  std::vector<HuffmanLeaf> leaves(40, HuffmanLeaf{65535, 1});
  CodeTree tree(40);
  ASSERT_EQ(tree.Build(leaves.data(), 40), 0);
  EXPECT_LT(tree.node_count(), 2u * 40 - 1);
  for (uint32_t n = tree.leaf_count(); n < tree.node_count(); ++n) {
    for (unsigned bit = 0; bit < 2; ++bit)
      EXPECT_LT(tree.weight(tree.child(n, bit)), kSentinelWeight);
  }
  EXPECT_EQ(tree.root(), tree.node_count() - 1);
  ExpectSameTree(leaves, "sentinel");
}

}  // namespace
}  // namespace vorn::codec
