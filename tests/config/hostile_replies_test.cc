// Replies that lie: texts and values longer than their fields, bodies shorter
// than their records, record counts the body does not hold. Nothing may be
// read past a body or written past a field or a caller's array (this runs
// under AddressSanitizer in CI), and the connection must stay usable.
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

class HostileReplies : public ::testing::Test {
 protected:
  // After each hostile answer the next request must be read correctly.
  void ExpectConnectionUsable() {
    peer.AddAnswer(
        ReplyPacket(Cmd::kGetPointID, 0, 1, BuildBody([](WireWriter& w) { w.U32(4242); })));
    uint32_t id = 0;
    EXPECT_EQ(GetPointID(key, "p", &id), VORN_OK);
    EXPECT_EQ(id, 4242u);
  }

  ScriptedPeer peer;
  LibraryKey key{peer.port()};
};

TEST_F(HostileReplies, TextsLongerThanTheirFieldsAreCut) {
  auto body = BuildBody([](WireWriter& w) {
    w.Str(std::string(300, 'n'));  // name: 200-byte field
    w.U32(1);
    w.U32(2);
    w.Str(std::string(5000, 'a'));
    w.Str("b");
    w.Str(std::string(200, 'c'));  // exactly the field: cut to 199 and a NUL
  });
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointInstances, 0, 1, body));
  GuardedArray<InstanceInfo> out(1);
  int32_t count = 0;
  ASSERT_EQ(GetPointInstances(key, out.data(), 1, &count), VORN_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(out[0].name), std::string(199, 'n'));
  EXPECT_EQ(+out[0].number1, 1u);
  EXPECT_EQ(+out[0].number2, 2u);
  EXPECT_EQ(std::string(out[0].text1), std::string(199, 'a'));
  EXPECT_STREQ(out[0].text2, "b");
  EXPECT_EQ(std::string(out[0].text3), std::string(199, 'c'));
  EXPECT_TRUE(out.GuardIntact());
  ExpectConnectionUsable();
}

TEST_F(HostileReplies, ValuesLongerThanTheirFieldsAreCutToTheField) {
  peer.AddAnswer(ReplyPacket(Cmd::kGetStringRTValue, 0, 1, BuildBody([](WireWriter& w) {
                               w.U32(1);
                               w.Str(std::string(65000, 'v'));
                               w.U16(2);
                             })));
  peer.AddAnswer(ReplyPacket(Cmd::kGetImageRTValue, 0, 1, BuildBody([](WireWriter& w) {
                               w.U32(3);
                               w.Str(std::string(12000, '\x7f'));
                               w.U16(4);
                             })));
  GuardedArray<StringValue> s(1);
  ASSERT_EQ(GetStringRTValue(key, "s", s.data()), VORN_OK);
  EXPECT_EQ(std::string(s[0].value, 200), std::string(200, 'v'));
  EXPECT_EQ(+s[0].status, 2);
  EXPECT_TRUE(s.GuardIntact());
  GuardedArray<ImageValue> img(1);
  ASSERT_EQ(GetImageRTValue(key, "i", img.data()), VORN_OK);
  EXPECT_EQ(img[0].data[VORN_IMAGE_SIZE - 1], 0x7f);
  EXPECT_EQ(+img[0].status, 4);
  EXPECT_TRUE(img.GuardIntact());
  ExpectConnectionUsable();
}

TEST_F(HostileReplies, ABodyShorterThanItsRecordsFailsTheCallWithTheWholeRecordsCounted) {
  IdentityInfo id{};
  std::strcpy(id.name, "ok");
  auto two = BuildBody([&](WireWriter& w) {
    EncodeRecord(kIdentityForm, &id, w);
    EncodeRecord(kIdentityForm, &id, w);
    w.U16(50);  // a third record whose name runs past the body
    w.Str("short");
  });
  peer.AddAnswer(Concat({ReplyPacket(Cmd::kLoadAllIdentity, 0, 5, two, true),
                         ReplyPacket(Cmd::kLoadAllIdentity, 0, 1, {}, false)}));
  GuardedArray<IdentityInfo> out(5);
  int32_t count = 0;
  EXPECT_EQ(LoadAllIdentity(key, out.data(), 5, &count), VORN_E_BAD_REPLY);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(out[1].name, "ok");
  EXPECT_TRUE(out.ElementIs(3, 0x5A));
  EXPECT_TRUE(out.GuardIntact());
  ExpectConnectionUsable();
}

TEST_F(HostileReplies, AHugeRecordCountIsTrustedOnlyAsFarAsTheBodyAndTheCapacity) {
  PermissionInfo p{};
  std::strcpy(p.name, "one");
  auto one = BuildBody([&](WireWriter& w) { EncodeRecord(kPermissionForm, &p, w); });
  // More records than the capacity: the packet is skipped unread.
  peer.AddAnswer(ReplyPacket(Cmd::kLoadAllPermission, 0, 65535, one));
  GuardedArray<PermissionInfo> small(4);
  int32_t count = 0;
  EXPECT_EQ(LoadAllPermission(key, small.data(), 4, &count), VORN_E_CAPACITY);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(small.ElementIs(0, 0x5A));
  // Within the capacity: the records end with the body. The caller promised
  // 65535 elements; the library touches only the two it could start.
  peer.AddAnswer(ReplyPacket(Cmd::kLoadAllPermission, 0, 65535, one));
  GuardedArray<PermissionInfo> out(2);
  EXPECT_EQ(LoadAllPermission(key, out.data(), 65535, &count), VORN_E_BAD_REPLY);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(out[0].name, "one");
  EXPECT_TRUE(out.GuardIntact());
  // The per-record list walks the same way.
  peer.AddAnswer(ReplyPacket(Cmd::kSearchPointExtendBackUpData, 0, 65535,
                             BuildBody([](WireWriter& w) { w.U32(1); })));
  GuardedArray<PointExtendBackUpData> backups(1);
  EXPECT_EQ(SearchPointExtendBackUpData(key, "p", 0, 1, backups.data(), 100000, &count),
            VORN_E_BAD_REPLY);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(backups.GuardIntact());
  ExpectConnectionUsable();
}

TEST_F(HostileReplies, ShortRecordAnswersFailWithoutTouchingNumbersTheyCouldNotRead) {
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointInfo, 0, 1, BuildBody([](WireWriter& w) {
                               w.Str("P");
                               w.Str("desc");
                               w.U16(900);  // the unit claims 900 bytes
                             })));
  peer.AddAnswer(ReplyPacket(Cmd::kGetPointID, 0, 1, BuildBody([](WireWriter& w) { w.U16(1); })));
  peer.AddAnswer(
      ReplyPacket(Cmd::kLoadHistoryInfo, 0, 1, BuildBody([](WireWriter& w) { w.U64(1); })));
  GuardedArray<PointInfo> info(1);
  EXPECT_EQ(GetPointInfo(key, "P", info.data()), VORN_E_BAD_REPLY);
  EXPECT_STREQ(info[0].name, "P");
  EXPECT_EQ(info[0].unit[0], 0);
  EXPECT_TRUE(info.GuardIntact());
  uint32_t id = 5;
  EXPECT_EQ(GetPointID(key, "P", &id), VORN_E_BAD_REPLY);
  EXPECT_EQ(id, 5u);
  uint64_t a = 6, b = 7;
  ServiceInfo svc{};
  EXPECT_EQ(LoadHistoryInfo(key, svc, &a, &b), VORN_E_BAD_REPLY);
  EXPECT_EQ(a, 6u);
  EXPECT_EQ(b, 7u);
  ExpectConnectionUsable();
}

TEST_F(HostileReplies, AnImageListRecordCutShortInsideItsValue) {
  auto body = BuildBody([](WireWriter& w) {
    w.U32(1);
    w.U16(10000);
    w.Zeros(20);  // 20 of the announced 10000 bytes
  });
  peer.AddAnswer(ReplyPacket(Cmd::kGetImageRTValueList, 0, 2, body));
  const char* names[] = {"a", "b"};
  GuardedArray<ImageValue> out(2);
  EXPECT_EQ(GetImageRTValueList(key, names, out.data(), 2), VORN_E_BAD_REPLY);
  EXPECT_TRUE(out.ElementIs(1, 0x5A));
  EXPECT_TRUE(out.GuardIntact());
  ExpectConnectionUsable();
}

}  // namespace
}  // namespace vorn::testing
