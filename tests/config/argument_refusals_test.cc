// Requests the library refuses before anything is sent: names that fill their
// field without a NUL, texts missing altogether, packets above 65535 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/guarded_array.h"
#include "support/library_key.h"
#include "support/scripted_peer.h"

namespace vorn::testing {
namespace {

TEST(ArgumentRefusals, NothingIsSentForARefusedRequest) {
  ScriptedPeer peer;
  LibraryKey key(peer.port());
  const std::string long_name(200, 'n');  // no room for the NUL
  const char* too_long = long_name.c_str();
  // Both counts start non-zero, so the checks after the refusals show the library reset them.
  int32_t count = 9;
  uint32_t ucount = 9;

  PointInfo point{};
  std::strcpy(point.name, "ok");
  // full_name fills the whole name field with no NUL, which the create must refuse.
  PointInfo full_name = point;
  std::memset(full_name.name, 'n', sizeof full_name.name);
  // full_key fills only Text2. The create accepts it and is the one request expected to reach the
  // peer, while the delete, which matches on Text2, refuses it.
  PointInfo full_key = point;
  std::memset(full_key.text2, 't', sizeof full_key.text2);  // Text2 is part of the delete key
  IdentityInfo identity{};
  std::strcpy(identity.name, "id");
  IdentityInfo full_identity{};
  std::memset(full_identity.name, 'i', sizeof full_identity.name);
  UserInfo user{};
  std::strcpy(user.name, "u");
  // 400 permission names of 199 bytes would need about 80 KB.
  std::vector<PermissionInfo> many(400);
  // Each name is 198 bytes plus its NUL, so every one fits its own field; only their total is too
  // large for one packet.
  for (PermissionInfo& p : many) std::memset(p.name, 'p', sizeof p.name - 1);
  PermissionInfo bad_permission{};
  std::memset(bad_permission.name, 'p', sizeof bad_permission.name);
  // 70000 bytes of selection text cannot fit in one packet on its own.
  const std::string huge_selection(70000, 's');
  PointInfo points[2];
  PointIndexEntry indexes[2];
  NumericValue numeric[2];
  // One good name does not save the list: the single oversized entry refuses the whole request.
  const char* names[] = {"fine", too_long};

  EXPECT_EQ(GetPointInfo(key, too_long, points), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetPointInfo(key, nullptr, points), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetRTValue(key, too_long, numeric), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetRTValueList(key, names, numeric, 2), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(TracePoint(key, too_long), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreatePoint(key, full_name, nullptr, nullptr), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreatePoint(key, full_key, nullptr, nullptr), VORN_OK);
  EXPECT_EQ(DeletePoint(key, full_key), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateUser(key, user, full_identity), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateIdentity(key, identity, &bad_permission, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateIdentity(key, identity, many.data(), 400), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetPointIndexes(key, huge_selection.c_str(), indexes, 2, &ucount),
            VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(ucount, 0u);
  EXPECT_EQ(GetInstancePoints(key, too_long, 0, 0, points, 2, &count), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(count, 0);
  // A missing text is refused just like an overlong one.
  EXPECT_EQ(SearchInstance(key, "a", nullptr, "c", "d", nullptr, 0, &count),
            VORN_E_INVALID_ARGUMENT);

  // Only the create whose non-key text filled its field went out.
  ASSERT_TRUE(peer.WaitForPackets(1));
  std::vector<Packet> sent = peer.Packets();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.command, static_cast<uint8_t>(Cmd::kCreatePoint));
}

// The outputs are reset even when the arguments are refused. The one-element value list has its
// element zeroed, the point list has the last element of its capacity zeroed and its count reset
// from 3, and the guard after the array must stay intact.
TEST(ArgumentRefusals, ArraysAreClearedBeforeTheArgumentsAreLookedAt) {
  ScriptedPeer peer;
  LibraryKey key(peer.port());
  const std::string long_name(250, 'n');
  const char* names[] = {long_name.c_str()};
  GuardedArray<NumericValue> numeric(1);
  EXPECT_EQ(GetRTValueList(key, names, numeric.data(), 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_TRUE(numeric.ElementIs(0, 0));
  GuardedArray<PointInfo> points(2);
  int32_t count = 3;
  EXPECT_EQ(GetPointsUnderHistory(key, long_name.c_str(), 0, 0, points.data(), 2, &count),
            VORN_E_INVALID_ARGUMENT);
  EXPECT_TRUE(points.ElementIs(1, 0));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(points.GuardIntact());
}

}  // namespace
}  // namespace vorn::testing
