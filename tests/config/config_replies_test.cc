// How the configuration, real-time and history point list operations read
// their answers: record answers, optional tails, full-width values, presence
// flags, statuses, and the list answer's capacity rules.
#include <gtest/gtest.h>

#include <cstdio>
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

// The body of n records of `form`, the i-th written from make(i).
template <class T, class Make>
std::vector<uint8_t> Records(const WireForm& form, int n, Make make) {
  return BuildBody([&](WireWriter& w) {
    for (int i = 0; i < n; ++i) {
      T rec = make(i);
      EncodeRecord(form, &rec, w);
    }
  });
}

// Permission i is named perm<i>, so a stored name shows which record landed where.
PermissionInfo Permission(int i) {
  PermissionInfo p{};
  std::snprintf(p.name, sizeof p.name, "perm%d", i);
  return p;
}

// A list answer of packets holding these record counts.
std::vector<uint8_t> PermissionPackets(std::initializer_list<int> sizes,
                                       int16_t status_of_second = 0) {
  // first carries the record number from packet to packet, so {100, 100, 30} yields perm0 to
  // perm99, perm100 to perm199 and perm200 to perm229. A non-zero status on the second packet
  // leaves it empty, yet first still moves on by n.
  std::vector<uint8_t> out;
  int first = 0;
  size_t k = 0;
  for (int n : sizes) {
    // k counts packets from 1, so last is true only for the final size, and k == 2 picks the
    // second packet.
    bool last = ++k == sizes.size();
    int16_t status = k == 2 ? status_of_second : 0;
    auto body = status == 0 ? Records<PermissionInfo>(kPermissionForm, n,
                                                      [&](int i) { return Permission(first + i); })
                            : std::vector<uint8_t>{};
    auto p = ReplyPacket(Cmd::kLoadAllPermission, status, static_cast<uint16_t>(n), body, !last);
    out.insert(out.end(), p.begin(), p.end());
    first += n;
  }
  return out;
}

// Answers queued with AddAnswer are what the library reads back. key is built from the peer's
// port, which is why peer is declared first.
class ConfigReplies : public ::testing::Test {
 protected:
  ScriptedPeer peer;
  LibraryKey key{peer.port()};
};

TEST_F(ConfigReplies, GetPointInfoReadsItsOptionalTailOnlyWhenPresent) {
  // head writes every field up to the status; the two answers differ only in what follows.
  auto head = [](WireWriter& w) {
    for (const char* t : {"P", "desc", "unit", "t1", "t2", "t3"}) w.Str(t);
    w.U16(1);
    w.U64(2);
    w.U32(3);
    w.U16(4);
    w.F64(21.5);
    w.U32(1700000000);
    w.U16(192);
  };
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointInfo, 0, 1, BuildBody([&](WireWriter& w) {
                               head(w);
                               w.U16(0);  // Text4's length, and nothing after it
                             })));
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointInfo, 0, 1, BuildBody([&](WireWriter& w) {
                               head(w);
                               w.Str("");
                               w.U32(99);
                             })));
  PointInfo p;
  // The 0x77 fill shows which fields the read must set even when the tail is absent.
  std::memset(&p, 0x77, sizeof p);
  ASSERT_EQ(GetPointInfo(key, "P", &p), VORN_OK);
  EXPECT_STREQ(p.name, "P");
  EXPECT_STREQ(p.text3, "t3");
  EXPECT_EQ(+p.setting4, 4);
  EXPECT_EQ(+p.value, 21.5);
  EXPECT_EQ(+p.time, 1700000000u);
  EXPECT_EQ(+p.status, 192);
  EXPECT_STREQ(p.text4, "");
  EXPECT_EQ(+p.number, 0u);  // zeroed, not left at 0x77777777
  // The second answer carries Text4 and the number, so the number is now read from the body.
  ASSERT_EQ(GetPointInfo(key, "P", &p), VORN_OK);
  EXPECT_EQ(+p.number, 99u);
}

TEST_F(ConfigReplies, RecordAnswerKeepsTheLastGoodPacketAndEndsOnAStatus) {
  auto id = [](const char* name) {
    IdentityInfo i{};
    std::strcpy(i.name, name);
    std::strcpy(i.description, "d");
    return BuildBody([&](WireWriter& w) { EncodeRecord(kIdentityForm, &i, w); });
  };
  // The first two packets are good records, and the third carries status -1 with more still marked
  // to follow. The fourth arrives after that status.
  peer.AddAnswer(Concat({ReplyPacket(Cmd::kGetCurrentLoginIdentity, 0, 1, id("first"), true),
                         ReplyPacket(Cmd::kGetCurrentLoginIdentity, 0, 1, id("second"), true),
                         ReplyPacket(Cmd::kGetCurrentLoginIdentity, -1, 0, {}, true),
                         ReplyPacket(Cmd::kGetCurrentLoginIdentity, 0, 1, id("late"), false)}));
  IdentityInfo out{};
  EXPECT_EQ(GetCurrentLoginIdentity(key, &out), -1);  // status 0xFFFF, sign-extended
  // The status ends the answer, leaving the second record in out, which overwrote the first.
  EXPECT_STREQ(out.name, "second");
  // The packet after the status was read and dropped: the next call works.
  peer.AddAnswer(ReplyPacket(Cmd::kGetCurrentLoginIdentity, 0, 1, id("next")));
  EXPECT_EQ(GetCurrentLoginIdentity(key, &out), VORN_OK);
  EXPECT_STREQ(out.name, "next");
}

TEST_F(ConfigReplies, NumbersOfRecordAnswers) {
  peer.AddAnswer(
      ReplyPacket(Cmd::kGetPointID, 0, 1, BuildBody([](WireWriter& w) { w.U32(0xDEADBEEF); })));
  peer.AddAnswer(
      ReplyPacket(Cmd::kGetInstanceDescID, 0, 1, BuildBody([](WireWriter& w) { w.U32(7); })));
  peer.AddAnswer(ReplyPacket(Cmd::kLoadHistoryInfo, 0, 1, BuildBody([](WireWriter& w) {
                               w.U64(0x0102030405060708ull);
                               w.U64(9);
                             })));
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointStat, 0, 1, BuildBody([](WireWriter& w) {
                               w.U32(5);
                               w.F64(2.5);
                               w.U16(6);
                             })));
  // Each call reads one record and copies its numbers to the outputs. LoadHistoryInfo takes two
  // 64-bit numbers in order, and GetPointStat reads time, value and status.
  uint32_t id = 0, desc_id = 0;
  uint64_t first = 0, second = 0;
  NumericValue stat{};
  ServiceInfo svc{};
  std::strcpy(svc.name, "S");
  EXPECT_EQ(GetPointID(key, "P", &id), VORN_OK);
  EXPECT_EQ(id, 0xDEADBEEFu);
  EXPECT_EQ(GetInstanceDescID(key, "I", &desc_id), VORN_OK);
  EXPECT_EQ(desc_id, 7u);
  EXPECT_EQ(LoadHistoryInfo(key, svc, &first, &second), VORN_OK);
  EXPECT_EQ(first, 0x0102030405060708ull);
  EXPECT_EQ(second, 9u);
  EXPECT_EQ(GetPointStat(key, "P", &stat), VORN_OK);
  EXPECT_EQ(+stat.time, 5u);
  EXPECT_EQ(+stat.value, 2.5);
  EXPECT_EQ(+stat.status, 6);
}

TEST_F(ConfigReplies, StringAndImageValuesFillTheirFields) {
  // A string value of exactly 200 bytes fills the field without a NUL.
  peer.AddAnswer(ReplyPacket(Cmd::kGetStringRTValue, 0, 1, BuildBody([](WireWriter& w) {
                               w.U32(11);
                               w.Str(std::string(200, 's'));
                               w.U16(12);
                             })));
  // An image value of 3 bytes leaves the rest of the 10000 bytes zero.
  ImagePointInfo img{};
  std::strcpy(img.name, "img");
  img.value[0] = 1;
  img.value[1] = 2;
  img.value[2] = 3;
  img.time = 13;
  img.status = 14;
  peer.AddAnswer(ReplyPacket(Cmd::kGetImagePointInfo, 0, 1, BuildBody([&](WireWriter& w) {
                               EncodeRecord(kImagePointInfoForm, &img, w);
                             })));
  StringValue sv;
  // All 200 bytes are compared below, so none may be lost to a NUL or left at 0x33.
  std::memset(&sv, 0x33, sizeof sv);
  ASSERT_EQ(GetStringRTValue(key, "s", &sv), VORN_OK);
  EXPECT_EQ(+sv.time, 11u);
  EXPECT_EQ(std::string(sv.value, 200), std::string(200, 's'));
  EXPECT_EQ(+sv.status, 12);

  // The array starts filled with 0x44, so the zeros checked below must have been written by the
  // read.
  GuardedArray<ImagePointInfo> out(1, 0x44);
  ASSERT_EQ(GetImagePointInfo(key, "img", out.data()), VORN_OK);
  EXPECT_EQ(out[0].value[2], 3);
  // Every byte past the three sent is checked, up to VORN_IMAGE_SIZE.
  for (size_t i = 3; i < VORN_IMAGE_SIZE; ++i) ASSERT_EQ(out[0].value[i], 0) << i;
  EXPECT_EQ(+out[0].time, 13u);
  EXPECT_EQ(+out[0].status, 14);
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(ConfigReplies, HistoryPointsExWithoutExtendData) {
  PointInfo a{}, b{};
  std::strcpy(a.name, "a");
  std::strcpy(b.name, "b");
  PointExtendData ext{};
  ext.extra1 = 5;
  std::strcpy(ext.text2, "x");
  // Each record is a point list record followed by a U32 flag, and extend data follows only when
  // the flag is 1.
  auto body = BuildBody([&](WireWriter& w) {
    EncodeRecord(kPointListForm, &a, w);
    w.U32(0);  // no extend data: the next record follows at once
    EncodeRecord(kPointListForm, &b, w);
    w.U32(1);
    EncodeRecord(kExtendDataForm, &ext, w);
  });
  peer.AddAnswer(ReplyPacket(Cmd::kGetHistoryPointsEX, 0, 2, body));
  GuardedArray<HistoryPointInfoEx> out(2, 0x66);
  ServiceInfo svc{};
  int32_t count = 0;
  ASSERT_EQ(GetHistoryPointsEX(key, svc, "", "", "", "", "", "", out.data(), 2, &count), VORN_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(out[0].point.name, "a");
  PointExtendData zero{};
  // The first element started as 0x66, but its extend part reads back all zero: a record without
  // extend data gets it cleared.
  EXPECT_EQ(std::memcmp(&out[0].extend, &zero, sizeof zero), 0);
  EXPECT_STREQ(out[1].point.name, "b");
  EXPECT_EQ(+out[1].extend.extra1, 5u);
  EXPECT_STREQ(out[1].extend.text2, "x");
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(ConfigReplies, LoadAllServicesReadsSetting2BeforeSetting1) {
  // After the three strings the U32 comes before the U16 on the wire. The checks show the U32
  // lands in setting2 and the U16 in setting1.
  auto body = BuildBody([](WireWriter& w) {
    for (const char* t : {"svc", "desc", "short"}) w.Str(t);
    w.U32(1);
    w.U16(2);
  });
  peer.AddAnswer(ReplyPacket(Cmd::kLoadAllServices, 0, 1, body));
  ServiceInfo out[1];
  int32_t count = 0;
  ASSERT_EQ(LoadAllServices(key, out, 1, &count), VORN_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(+out[0].setting2, 1u);
  EXPECT_EQ(+out[0].setting1, 2);
  EXPECT_STREQ(out[0].short_text, "short");
}

TEST_F(ConfigReplies, PacketsThatDoNotFitAreSkippedWholeAndTheConnectionStaysUsable) {
  struct Case {
    uint16_t capacity;
    int32_t result;
    int32_t count;
  };
  // Capacity 150: the first 100 records fit, the next 100 would make 200 and are skipped whole,
  // and the last 30 fit, giving 130 and a capacity result. Capacity 230 takes all three packets. A
  // fresh answer each round shows the connection still reads correctly after a skip.
  for (Case c : {Case{150, VORN_E_CAPACITY, 130}, Case{230, VORN_OK, 230}}) {
    peer.AddAnswer(PermissionPackets({100, 100, 30}));
    GuardedArray<PermissionInfo> out(c.capacity);
    int32_t count = -1;
    EXPECT_EQ(LoadAllPermission(key, out.data(), c.capacity, &count), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_TRUE(out.GuardIntact());
    // The third packet landed right after the first.
    EXPECT_STREQ(out[count - 1].name, "perm229");
    // perm99 is the last record of the first packet in both cases.
    EXPECT_STREQ(out[99].name, "perm99");
  }
  // Empty packets into no capacity.
  peer.AddAnswer(PermissionPackets({0, 0}));
  int32_t count = -1;
  // A null array with zero capacity is accepted when no record arrives.
  EXPECT_EQ(LoadAllPermission(key, nullptr, 0, &count), VORN_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(ConfigReplies, CapacityStatusIsReadOnInConfigurationListsButEndsHistoryLists) {
  // Configuration list: the -1004 packet is passed over, the third stored.
  peer.AddAnswer(PermissionPackets({2, 2, 3}, VORN_E_CAPACITY));
  GuardedArray<PermissionInfo> perms(10);
  int32_t count = 0;
  // 2 + 3 records are stored, and the capacity status of the second packet becomes the result.
  EXPECT_EQ(LoadAllPermission(key, perms.data(), 10, &count), VORN_E_CAPACITY);
  EXPECT_EQ(count, 5);

  // History point list: the status ends the answer's interpretation.
  PointInfo p{};
  // The same two-record body is reused for the first and third packets.
  auto rec = Records<PointInfo>(kPointListForm, 2, [&](int) { return p; });
  peer.AddAnswer(Concat({ReplyPacket(Cmd::kGetPointsUnderHistory, 0, 2, rec, true),
                         ReplyPacket(Cmd::kGetPointsUnderHistory, VORN_E_CAPACITY, 0, {}, true),
                         ReplyPacket(Cmd::kGetPointsUnderHistory, 0, 2, rec, false)}));
  GuardedArray<PointInfo> points(10);
  EXPECT_EQ(GetPointsUnderHistory(key, "h", 0, 0, points.data(), 10, &count), VORN_E_CAPACITY);
  // Only the first packet counts; the packet after the status is not stored.
  EXPECT_EQ(count, 2);
}

TEST_F(ConfigReplies, TwoPacketsOfSixtyIntoOneHundredStoreSixty) {
  StringPointInfo sp{};
  auto rec = Records<StringPointInfo>(kStringPointInfoForm, 60, [&](int) { return sp; });
  peer.AddAnswer(Concat({ReplyPacket(Cmd::kGetStringHistoryPoints, 0, 60, rec, true),
                         ReplyPacket(Cmd::kGetStringHistoryPoints, 0, 60, rec, false)}));
  GuardedArray<StringPointInfo> out(100);
  ServiceInfo svc{};
  int32_t count = 0;
  // 60 records fit, but 60 more would make 120, past 100. So the second packet is skipped and the
  // capacity status returned.
  EXPECT_EQ(GetStringHistoryPoints(key, svc, "", "", "", "", "", "", out.data(), 100, &count),
            VORN_E_CAPACITY);
  EXPECT_EQ(count, 60);
  EXPECT_TRUE(out.ElementIs(60, 0x5A));  // the skipped packet left the rest alone
  EXPECT_TRUE(out.GuardIntact());
}

PointExtendBackUpData BackUp(int i) {
  PointExtendBackUpData b{};
  // Backup numbers start at 1000, so out[2] holding 1002 shows the third record of the first
  // packet.
  b.back_up_number = static_cast<uint32_t>(1000 + i);
  b.data.extra1 = static_cast<uint32_t>(i);
  return b;
}

TEST_F(ConfigReplies, BackUpDataCountsCapacityPerRecord) {
  auto five = Records<PointExtendBackUpData>(kExtendBackUpForm, 5, BackUp);
  auto one = Records<PointExtendBackUpData>(kExtendBackUpForm, 1, BackUp);
  peer.AddAnswer(Concat({ReplyPacket(Cmd::kSearchPointExtendBackUpData, 0, 5, five, true),
                         ReplyPacket(Cmd::kSearchPointExtendBackUpData, 0, 1, one, false)}));
  GuardedArray<PointExtendBackUpData> out(3);
  int32_t count = 0;
  // The five-record packet fills the three places. The rest of it and the one-record packet are
  // not stored.
  EXPECT_EQ(SearchPointExtendBackUpData(key, "p", 0, 100, out.data(), 3, &count), VORN_E_CAPACITY);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(+out[2].back_up_number, 1002u);
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(ConfigReplies, BackUpDataRefusesAnInvertedRangeBeforeSendingAnything) {
  PointExtendBackUpData out[1];
  int32_t count = 7;
  // A start of 10 after an end of 5 is refused before any packet goes out, and the count is reset
  // from 7.
  EXPECT_EQ(SearchPointExtendBackUpData(key, "p", 10, 5, out, 1, &count), VORN_E_TIME_RANGE);
  EXPECT_EQ(count, 0);
  // Compared as signed numbers: 0x80000000 is before 5.
  EXPECT_EQ(SearchPointExtendBackUpData(key, "p", 0x80000000u, 5, out, 1, &count), VORN_OK);
  EXPECT_EQ(SearchPointExtendBackUpData(key, "p", 5, 5, out, 1, &count), VORN_OK);
  // Only the two accepted searches reach the peer.
  ASSERT_TRUE(peer.WaitForPackets(2));
  EXPECT_EQ(peer.Packets().size(), 2u);
}

TEST_F(ConfigReplies, AListWithTwoArraysFillsBothAtTheSameIndex) {
  // Each record holds four user strings followed by the identity's name.
  auto body = BuildBody([](WireWriter& w) {
    for (int i = 0; i < 2; ++i) {
      for (const char* t : {"user", "t1", "t2", "t3"}) w.Str(std::string(t) + std::to_string(i));
      w.Str("identity" + std::to_string(i));
    }
  });
  peer.AddAnswer(ReplyPacket(Cmd::kLoadAllUsers, 0, 2, body));
  GuardedArray<UserInfo> users(3);
  GuardedArray<IdentityInfo> identities(3);
  int32_t count = 0;
  ASSERT_EQ(LoadAllUsers(key, users.data(), identities.data(), 3, &count), VORN_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(users[1].name, "user1");
  EXPECT_STREQ(users[1].text3, "t31");
  EXPECT_STREQ(identities[1].name, "identity1");
  EXPECT_EQ(identities[1].description[0], 0);  // only the name travels
  EXPECT_EQ(identities[1].description[199], 0);
  // The user list leaves elements past its two records untouched.
  EXPECT_TRUE(users.ElementIs(2, 0x5A));
  EXPECT_TRUE(identities.ElementIs(2, 0x5A));

  // A point identity record is the identity name and a 16-bit value.
  auto ids = BuildBody([](WireWriter& w) {
    w.Str("admins");
    w.U16(3);
  });
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointIdentities, 0, 1, ids));
  GuardedArray<uint16_t> values(4);
  // With capacity 3 against arrays of 4, the call clears three elements of each array and leaves
  // the fourth value alone.
  EXPECT_EQ(GetPointIdentities(key, "p", identities.data(), values.data(), 3, &count), VORN_OK);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(identities[0].name, "admins");
  EXPECT_EQ(values[0], 3);
  EXPECT_TRUE(identities.ElementIs(2, 0));  // cleared: capacity 3
  EXPECT_EQ(values[2], 0);
  EXPECT_TRUE(values.ElementIs(3, 0x5A));  // beyond the capacity: untouched
}

}  // namespace
}  // namespace vorn::testing
