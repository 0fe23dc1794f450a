// Real-time list reads: how names are cut into requests, where each answer's
// records land, and what happens when an answer does not match its request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "records/record_forms.h"
#include "support/guarded_array.h"
#include "support/library_key.h"
#include "support/scripted_peer.h"

namespace vorn::testing {
namespace {

// Names "point0" through "point{n-1}", in order.
std::vector<std::string> Names(size_t n) {
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) names.push_back("point" + std::to_string(i));
  return names;
}

// The pointers borrow from names and stay valid only while that vector lives unchanged.
std::vector<const char*> Pointers(const std::vector<std::string>& names) {
  std::vector<const char*> out;
  for (const std::string& n : names) out.push_back(n.c_str());
  return out;
}

// An answer of `n` numeric records whose times count on from `first`.
std::vector<uint8_t> NumericAnswer(uint32_t first, uint32_t n) {
  // Each record is a u32 time, an f64 value and a u16 status. Times continue across answers:
  // NumericAnswer(118, 118) gives times 118 to 235, so a record lands correctly when out[i].time
  // equals i.
  return ReplyPacket(Cmd::kGetRTValueList, 0, static_cast<uint16_t>(n),
                     BuildBody([&](WireWriter& w) {
                       for (uint32_t i = 0; i < n; ++i) {
                         w.U32(first + i);
                         w.F64(0.5 * (first + i));
                         w.U16(static_cast<uint16_t>(i));
                       }
                     }));
}

// An image answer split into one packet per record.
std::vector<uint8_t> ImageAnswer(uint32_t first, uint32_t n) {
  std::vector<uint8_t> out;
  // Each packet holds one record; the last ReplyPacket argument is true for every packet but the
  // last, e.g. true, false for n = 2.
  for (uint32_t i = 0; i < n; ++i) {
    ImageValue v{};
    v.time = first + i;
    // data[0] carries the low byte of the time, so the test can see each record's payload landed
    // with its own time.
    v.data[0] = static_cast<uint8_t>(first + i);
    auto p = ReplyPacket(Cmd::kGetImageRTValueList, 0, 1,
                         BuildBody([&](WireWriter& w) { EncodeRecord(kImageValueForm, &v, w); }),
                         i + 1 < n);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The names a request carried.
std::vector<std::string> SentNames(const Packet& p) {
  // Decodes header.count strings from the body and requires that they fill it exactly, with no
  // bytes left over.
  WireReader r(p.body.data(), p.body.size());
  std::vector<std::string> names;
  for (uint16_t i = 0; i < p.header.count; ++i) names.emplace_back(r.Str());
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
  return names;
}

// Requests hold at most 118 names: 300 names go as 118, 118 and 64, each request answered by its
// own scripted answer.
TEST(RealtimeLists, ThreeHundredNamesTravelAs118And118And64) {
  ScriptedPeer peer;
  peer.AddAnswer(NumericAnswer(0, 118));
  peer.AddAnswer(NumericAnswer(118, 118));
  peer.AddAnswer(NumericAnswer(236, 64));
  LibraryKey key(peer.port());
  auto names = Names(300);
  auto ptrs = Pointers(names);
  GuardedArray<NumericValue> out(300);
  ASSERT_EQ(GetRTValueList(key, ptrs.data(), out.data(), 300), VORN_OK);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(+out[i].time, i) << i;
    ASSERT_EQ(+out[i].value, 0.5 * i) << i;
  }
  EXPECT_TRUE(out.GuardIntact());
  std::vector<Packet> sent = peer.Packets();
  ASSERT_EQ(sent.size(), 3u);
  const size_t sizes[] = {118, 118, 64};
  size_t first = 0;
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(sent[k].header.count, sizes[k]);
    std::vector<std::string> got = SentNames(sent[k]);
    // Each request carries the next consecutive slice of the names, in the caller's order.
    EXPECT_EQ(got,
              std::vector<std::string>(names.begin() + first, names.begin() + first + sizes[k]));
    first += sizes[k];
  }
}

// Image requests hold at most two names, so five names go as 2, 2 and 1.
TEST(RealtimeLists, FiveImageNamesTravelAsTwoTwoAndOne) {
  ScriptedPeer peer;
  peer.AddAnswer(ImageAnswer(0, 2));
  peer.AddAnswer(ImageAnswer(2, 2));
  peer.AddAnswer(ImageAnswer(4, 1));
  LibraryKey key(peer.port());
  auto names = Names(5);
  auto ptrs = Pointers(names);
  GuardedArray<ImageValue> out(5);
  ASSERT_EQ(GetImageRTValueList(key, ptrs.data(), out.data(), 5), VORN_OK);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(+out[i].time, i);
    EXPECT_EQ(out[i].data[0], i);
    // The rest of each image record reads zero rather than the array's fill.
    EXPECT_EQ(out[i].data[1], 0);
  }
  EXPECT_TRUE(out.GuardIntact());
  std::vector<Packet> sent = peer.Packets();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].header.count, 2);
  EXPECT_EQ(sent[1].header.count, 2);
  EXPECT_EQ(sent[2].header.count, 1);
}

// On an unstarted key the numeric list is zeroed before the call fails, while the string list is
// left as it was: its first element still holds the default fill 0x5A.
TEST(RealtimeLists, UnstartedKeyZeroesOnlyTheNumericArray) {
  LibraryKey key;  // never connected
  const char* names[] = {"a", "b", "c"};
  GuardedArray<NumericValue> numeric(3);
  GuardedArray<StringValue> strings(3);
  EXPECT_EQ(GetRTValueList(key, names, numeric.data(), 3), VORN_E_NOT_STARTED);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(numeric.ElementIs(i, 0));
  EXPECT_EQ(GetStringRTValueList(key, names, strings.data(), 3), VORN_E_NOT_STARTED);
  EXPECT_TRUE(strings.ElementIs(0, 0x5A));
  EXPECT_TRUE(numeric.GuardIntact());
  // A count of 0 answers 0 before anything else.
  EXPECT_EQ(GetRTValueList(key, names, numeric.data(), 0), VORN_OK);
  EXPECT_EQ(GetImageRTValueList(key, nullptr, nullptr, 0), VORN_OK);
}

TEST(RealtimeLists, AStatusEndsTheCallAndLaterRequestsAreNotSent) {
  ScriptedPeer peer;
  peer.AddAnswer(NumericAnswer(0, 118));
  // The second request is answered with status -7 and no records.
  peer.AddAnswer(ReplyPacket(Cmd::kGetRTValueList, -7));
  LibraryKey key(peer.port());
  auto names = Names(300);
  auto ptrs = Pointers(names);
  GuardedArray<NumericValue> out(300);
  EXPECT_EQ(GetRTValueList(key, ptrs.data(), out.data(), 300), -7);
  // Records of the first request stay; element 118, the first of the failed request, reads zero
  // rather than the fill.
  EXPECT_EQ(+out[117].time, 117u);
  EXPECT_TRUE(out.ElementIs(118, 0));
  // Only two packets ever reach the peer: the failure stops the third request from being sent.
  ASSERT_TRUE(peer.WaitForPackets(2));
  EXPECT_EQ(peer.Packets().size(), 2u);
}

TEST(RealtimeLists, AnAnswerWithMoreRecordsThanNamesIsNeverWrittenPastItsRequest) {
  ScriptedPeer peer;
  // Three records for two names: the call fails with VORN_E_BAD_REPLY, the first two records are
  // kept (out[1].time is 1) and the third is never written past the array.
  peer.AddAnswer(NumericAnswer(0, 3));  // 3 records for 2 names
  peer.AddAnswer(NumericAnswer(0, 1));  // 1 record for 2 names
  LibraryKey key(peer.port());
  const char* names[] = {"a", "b"};
  GuardedArray<NumericValue> out(2);
  EXPECT_EQ(GetRTValueList(key, names, out.data(), 2), VORN_E_BAD_REPLY);
  EXPECT_EQ(+out[1].time, 1u);
  EXPECT_TRUE(out.GuardIntact());
  // One record for two names also fails. Element 1, left holding time 1 by the first call, now
  // reads all zero, so the missing slot is cleared rather than left stale.
  EXPECT_EQ(GetRTValueList(key, names, out.data(), 2), VORN_E_BAD_REPLY);
  EXPECT_EQ(+out[0].time, 0u);
  EXPECT_TRUE(out.ElementIs(1, 0));
}

TEST(RealtimeLists, StringRecordsAreZeroedBeforeTheyAreFilled) {
  ScriptedPeer peer;
  peer.AddAnswer(ReplyPacket(Cmd::kGetStringRTValueList, 0, 2, BuildBody([](WireWriter& w) {
                               w.U32(1);
                               w.Str("twelve bytes");
                               w.U16(2);
                               w.U32(3);
                               w.Str("");
                               w.U16(4);
                             })));
  LibraryKey key(peer.port());
  const char* names[] = {"a", "b"};
  // The 0x77 fill shows which bytes the read actually cleared.
  GuardedArray<StringValue> out(2, 0x77);
  ASSERT_EQ(GetStringRTValueList(key, names, out.data(), 2), VORN_OK);
  EXPECT_EQ(std::string(out[0].value, 12), "twelve bytes");
  // Every byte after the twelve copied ones is zero, so each record is zeroed before its string is
  // copied in.
  for (size_t i = 12; i < sizeof out[0].value; ++i) ASSERT_EQ(out[0].value[i], 0);
  EXPECT_EQ(+out[1].time, 3u);
  // An empty string arrives as a zero first byte, with the time and status of its record.
  EXPECT_EQ(out[1].value[0], 0);
  EXPECT_EQ(+out[1].status, 4);
}

}  // namespace
}  // namespace vorn::testing
