// End-to-end round trips of the configuration objects against the devserver:
// create, read back, update, list, delete, and the statuses of creates of
// existing objects and deletes of missing ones. Lists come in packets of two
// records, so every list read crosses packet boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/status.h"
#include "support/dev_fixture.h"
#include "support/guarded_array.h"
#include "support/library_key.h"

namespace vorn::testing {
namespace {

using dev::kStatusExists;
using dev::kStatusInUse;
using dev::kStatusNotFound;

// Copies text into a fixed char array, taking N from the array's type so the size handed to
// CopyToField always matches the field.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  CopyToField(field, N, text);
}

// Builds a numeric point whose definition fields all hold distinct values. setting2 is a full
// 64-bit value, so a narrowed copy anywhere on the way would show. The service goes into Text1 and
// Text2 is fixed; both are part of the delete key.
PointInfo Point(const std::string& name, const std::string& service = "") {
  PointInfo p{};
  Set(p.name, name);
  Set(p.description, "desc of " + name);
  p.setting1 = 1;
  p.setting2 = 0x1122334455667788ull;
  p.setting3 = 3;
  p.setting4 = 4;
  Set(p.unit, "bar");
  Set(p.text1, service);
  Set(p.text2, "key2");
  Set(p.text3, "t3");
  Set(p.text4, "t4");
  p.number = 12;
  return p;
}

// Builds a string point the same way, leaving Text2 and Text3 empty.
StringPointInfo StringPoint(const std::string& name, const std::string& service = "") {
  StringPointInfo p{};
  Set(p.name, name);
  Set(p.description, "text point");
  p.setting = 5;
  Set(p.unit, "-");
  Set(p.text1, service);
  Set(p.text4, "t4");
  p.number = 6;
  return p;
}

// Image points are built on the heap because of their large value field. The memset zeroes every
// byte, padding included, which the round trip's memcmp compares.
std::unique_ptr<ImagePointInfo> ImagePoint(const std::string& name,
                                           const std::string& service = "") {
  auto p = std::make_unique<ImagePointInfo>();
  std::memset(p.get(), 0, sizeof *p);
  Set(p->name, name);
  Set(p->description, "camera");
  p->setting = 7;
  Set(p->text1, service);
  p->number = 8;
  return p;
}

// Every test runs against its own devserver, so objects created by one test are never seen by
// another.
class ConfigDevserver : public ::testing::Test {
 protected:
  static dev::Options TwoPerPacket() {
    dev::Options o;
    // With two records per packet, any list of three or more records spans several packets.
    o.records_per_packet = 2;
    // These two accounts exist from the start: alice must count as an existing user, and bob is
    // used to log in.
    o.users = {{"alice", "pw-a"}, {"bob", "pw-b"}};
    return o;
  }
  std::unique_ptr<dev::DevServer> server = StartDevServer(TwoPerPacket());
  // key is declared after server, so server->port() is already valid when key is built.
  LibraryKey key{server->port()};
};

TEST_F(ConfigDevserver, NumericPointRoundTrip) {
  PointInfo p = Point("Plant.Boiler.Temp", "svc");
  IdentityInfo ids[1]{};
  uint16_t values[1]{};
  // One zeroed identity entry and value go with the create, yet the identity read below still
  // finds no entries.
  ASSERT_EQ(CreatePoint(key, p, ids, values), VORN_OK);
  // A second create of the same name returns the devserver's status unchanged as the call's
  // result.
  EXPECT_EQ(CreatePoint(key, p, ids, values), kStatusExists);

  PointInfo back;
  // Filling back with 0x55 first means any byte before value that the read leaves alone breaks the
  // comparison below.
  std::memset(&back, 0x55, sizeof back);
  ASSERT_EQ(GetPointInfo(key, "Plant.Boiler.Temp", &back), VORN_OK);
  EXPECT_EQ(std::memcmp(&back, &p, offsetof(PointInfo, value)), 0);  // every definition field
  // The unary plus hands the matcher a copy of the field rather than a reference to it.
  EXPECT_EQ(+back.value, 0.0);                                       // no value written yet
  EXPECT_EQ(+back.time, 0u);

  Set(p.description, "changed");
  p.setting3 = 33;
  ASSERT_EQ(UpdatePoint(key, p, nullptr, nullptr), VORN_OK);
  ASSERT_EQ(GetPointInfo(key, "Plant.Boiler.Temp", &back), VORN_OK);
  EXPECT_STREQ(back.description, "changed");
  EXPECT_EQ(+back.setting3, 33u);
  // Updating a name that was never created reports not found.
  EXPECT_EQ(UpdatePoint(key, Point("Nope"), nullptr, nullptr), kStatusNotFound);

  uint32_t id = 0;
  ASSERT_EQ(GetPointID(key, "Plant.Boiler.Temp", &id), VORN_OK);
  EXPECT_GT(id, 0u);
  EXPECT_EQ(TracePoint(key, "Plant.Boiler.Temp"), VORN_OK);
  // Tracing an unknown point gets a status of its own, distinct from kStatusNotFound.
  EXPECT_EQ(TracePoint(key, "Nope"), dev::kStatusNoSuchPoint);
  NumericValue stat{};
  // Reading the statistic of a point with no value written still succeeds.
  EXPECT_EQ(GetPointStat(key, "Plant.Boiler.Temp", &stat), VORN_OK);

  IdentityInfo identities[2];
  uint16_t identity_values[2];
  int32_t count = -1;
  EXPECT_EQ(GetPointIdentities(key, "Plant.Boiler.Temp", identities, identity_values, 2, &count),
            VORN_OK);
  EXPECT_EQ(count, 0);  // created with no identity entries

  // The delete key is Name, Text1 and Text2.
  PointInfo wrong = p;
  Set(wrong.text2, "other");
  // Changing only Text2 is enough to miss the point, so the delete does match on Text2.
  EXPECT_EQ(DeletePoint(key, wrong), kStatusNotFound);
  EXPECT_EQ(DeletePoint(key, p), VORN_OK);
  // Both a repeated delete and a read after the delete report not found.
  EXPECT_EQ(DeletePoint(key, p), kStatusNotFound);
  EXPECT_EQ(GetPointInfo(key, "Plant.Boiler.Temp", &back), kStatusNotFound);
}

TEST_F(ConfigDevserver, PointIndexesSelectByPrefixAcrossPackets) {
  // Four of the five names start with "A.", and one does not, so the selection has to filter by
  // prefix.
  for (const char* n : {"A.one", "A.two", "A.three", "B.four", "A.five"}) {
    ASSERT_EQ(CreatePoint(key, Point(n), nullptr, nullptr), VORN_OK);
  }
  GuardedArray<PointIndexEntry> out(8);
  uint32_t count = 0;
  // In name order the four are A.five, A.one, A.three and A.two, and they arrive as two packets of
  // two.
  ASSERT_EQ(GetPointIndexes(key, "A.", out.data(), 8, &count), VORN_OK);
  ASSERT_EQ(count, 4u);
  EXPECT_STREQ(out[0].data, "A.five");  // name order
  EXPECT_STREQ(out[3].data, "A.two");
  EXPECT_TRUE(out.ElementIs(4, 0));  // GetPointIndexes clears the whole array
  // Four entries in packets of two do not fit three: one packet arrives.
  EXPECT_EQ(GetPointIndexes(key, "A.", out.data(), 3, &count), VORN_E_CAPACITY);
  EXPECT_EQ(count, 2u);
}

TEST_F(ConfigDevserver, StringAndImagePointRoundTrips) {
  StringPointInfo s = StringPoint("Line.Mode", "strsvc");
  ASSERT_EQ(CreateStringPoint(key, s), VORN_OK);
  EXPECT_EQ(CreateStringPoint(key, s), kStatusExists);
  StringPointInfo sback{};
  ASSERT_EQ(GetStringPointInfo(key, "Line.Mode", &sback), VORN_OK);
  // The comparison stops at value, so only the definition fields have to round-trip.
  EXPECT_EQ(std::memcmp(&sback, &s, offsetof(StringPointInfo, value)), 0);
  Set(s.unit, "txt");
  ASSERT_EQ(UpdateStringPoint(key, s), VORN_OK);
  ASSERT_EQ(GetStringPointInfo(key, "Line.Mode", &sback), VORN_OK);
  EXPECT_STREQ(sback.unit, "txt");

  auto img = ImagePoint("Line.Camera");
  ASSERT_EQ(CreateImagePoint(key, *img), VORN_OK);
  auto iback = std::make_unique<ImagePointInfo>();
  ASSERT_EQ(GetImagePointInfo(key, "Line.Camera", iback.get()), VORN_OK);
  EXPECT_EQ(std::memcmp(iback.get(), img.get(), offsetof(ImagePointInfo, value)), 0);
  img->setting = 70;
  ASSERT_EQ(UpdateImagePoint(key, *img), VORN_OK);

  GuardedArray<PointIndexEntry> idx(4);
  uint32_t count = 0;
  // An empty selection matches every image point, and there is just one.
  ASSERT_EQ(GetImagePointIndexes(key, "", idx.data(), 4, &count), VORN_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(idx[0].data, "Line.Camera");
  EXPECT_TRUE(idx.ElementIs(1, 0x5A));  // the typed index lists do not clear
  // The list holds only string points, so the "Line" prefix returns Line.Mode and not Line.Camera.
  ASSERT_EQ(GetStringPointIndexes(key, "Line", idx.data(), 4, &count), VORN_OK);
  EXPECT_EQ(count, 1u);

  EXPECT_EQ(DeleteStringPoint(key, s), VORN_OK);
  EXPECT_EQ(DeleteStringPoint(key, s), kStatusNotFound);
  EXPECT_EQ(DeleteImagePoint(key, *img), VORN_OK);
  EXPECT_EQ(GetImagePointInfo(key, "Line.Camera", iback.get()), kStatusNotFound);
}

TEST_F(ConfigDevserver, ServicesOfThreeKindsAndTheirHistoryInfo) {
  ServiceInfo s{};
  Set(s.name, "svc");
  Set(s.description, "numeric");
  Set(s.short_text, "n");
  s.setting1 = 1;
  s.setting2 = 2;
  ASSERT_EQ(CreateServ(key, s), VORN_OK);
  EXPECT_EQ(CreateServ(key, s), kStatusExists);
  Set(s.description, "string");
  ASSERT_EQ(CreateStringService(key, s), VORN_OK);  // one name per kind
  Set(s.name, "pics");
  ASSERT_EQ(CreateImageService(key, s), VORN_OK);

  GuardedArray<ServiceInfo> out(4);
  int32_t count = 0;
  // Three services of different kinds come back in one list, across two packets, in the order
  // numeric, string, image.
  ASSERT_EQ(LoadAllServices(key, out.data(), 4, &count), VORN_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(out[0].description, "numeric");
  EXPECT_STREQ(out[1].description, "string");
  EXPECT_STREQ(out[2].name, "pics");
  EXPECT_EQ(+out[0].setting1, 1);
  EXPECT_EQ(+out[0].setting2, 2u);

  Set(s.short_text, "upd");
  ASSERT_EQ(UpdateImageService(key, s), VORN_OK);
  EXPECT_EQ(UpdateServ(key, s), kStatusNotFound);  // "pics" is an image service only

  ASSERT_EQ(CreatePoint(key, Point("a", "svc"), nullptr, nullptr), VORN_OK);
  ASSERT_EQ(CreatePoint(key, Point("b", "svc"), nullptr, nullptr), VORN_OK);
  ASSERT_EQ(CreateStringPoint(key, StringPoint("c", "svc")), VORN_OK);
  ServiceInfo q{};
  Set(q.name, "svc");
  uint64_t numeric = 0, others = 0;
  // Two numeric points and one string point use svc, so the two counts must be 2 and 1.
  ASSERT_EQ(LoadHistoryInfo(key, q, &numeric, &others), VORN_OK);
  EXPECT_EQ(numeric, 2u);
  EXPECT_EQ(others, 1u);

  EXPECT_EQ(DeleteImageService(key, s), VORN_OK);
  EXPECT_EQ(DeleteImageService(key, s), kStatusNotFound);
  Set(q.name, "pics");
  // Once the image service is deleted, its history info is gone as well.
  EXPECT_EQ(LoadHistoryInfo(key, q, &numeric, &others), kStatusNotFound);
}

TEST_F(ConfigDevserver, UsersIdentitiesAndPermissions) {
  GuardedArray<PermissionInfo> perms(8);
  int32_t count = 0;
  // The devserver starts with some permissions defined, and the test needs at least two of them.
  ASSERT_EQ(LoadAllPermission(key, perms.data(), 8, &count), VORN_OK);
  ASSERT_GE(count, 2);
  PermissionInfo chosen[2] = {perms[0], perms[1]};

  IdentityInfo engineers{};
  Set(engineers.name, "Engineers");
  Set(engineers.description, "plant engineers");
  ASSERT_EQ(CreateIdentity(key, engineers, chosen, 2), VORN_OK);
  EXPECT_EQ(CreateIdentity(key, engineers, chosen, 2), kStatusExists);
  PermissionInfo unknown{};
  Set(unknown.name, "FlyToTheMoon");
  IdentityInfo other{};
  Set(other.name, "Other");
  // An identity naming a permission the server does not know is refused with not found and not
  // created; the identity count of two below shows it.
  EXPECT_EQ(CreateIdentity(key, other, &unknown, 1), kStatusNotFound);

  ASSERT_EQ(LoadIdentityPermission(key, engineers, perms.data(), 8, &count), VORN_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(perms[1].name, chosen[1].name);
  // The permissions read back carry their descriptions, not only the names that were matched.
  EXPECT_STRNE(perms[1].description, "");
  // The update replaces the identity's permission set, so only one permission remains.
  ASSERT_EQ(UpdateIdentity(key, engineers, chosen, 1), VORN_OK);
  ASSERT_EQ(LoadIdentityPermission(key, engineers, perms.data(), 8, &count), VORN_OK);
  EXPECT_EQ(count, 1);

  UserInfo carol{};
  Set(carol.name, "carol");
  Set(carol.text1, "x");
  Set(carol.text3, "z");
  ASSERT_EQ(CreateUser(key, carol, engineers), VORN_OK);
  EXPECT_EQ(CreateUser(key, carol, engineers), kStatusExists);
  UserInfo alice{};
  Set(alice.name, "alice");
  EXPECT_EQ(CreateUser(key, alice, engineers), kStatusExists);  // an account of the users file

  GuardedArray<UserInfo> users(4);
  GuardedArray<IdentityInfo> their(4);
  // Users come back in name order: alice and bob from the options, then carol. Each user's
  // identity sits at the same index of the second array.
  ASSERT_EQ(LoadAllUsers(key, users.data(), their.data(), 4, &count), VORN_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(users[0].name, "alice");
  // The preconfigured accounts belong to Operators.
  EXPECT_STREQ(their[0].name, "Operators");
  EXPECT_STREQ(users[2].name, "carol");
  EXPECT_STREQ(users[2].text3, "z");
  EXPECT_STREQ(their[2].name, "Engineers");
  // Only the identity's name is filled in by the user list; its description stays empty.
  EXPECT_EQ(their[2].description[0], 0);

  GuardedArray<IdentityInfo> identities(4);
  ASSERT_EQ(LoadAllIdentity(key, identities.data(), 4, &count), VORN_OK);
  // The two are Operators and Engineers, since the refused Other was never created.
  EXPECT_EQ(count, 2);

  // The identity cannot be deleted while carol is assigned to it. Once she is deleted the same
  // delete succeeds, and a third one reports not found.
  EXPECT_EQ(DeleteIdentity(key, engineers), kStatusInUse);
  Set(carol.text2, "y");
  ASSERT_EQ(UpdateUser(key, carol, engineers), VORN_OK);
  ASSERT_EQ(DeleteUser(key, carol), VORN_OK);
  EXPECT_EQ(DeleteUser(key, carol), kStatusNotFound);
  EXPECT_EQ(DeleteIdentity(key, engineers), VORN_OK);
  EXPECT_EQ(DeleteIdentity(key, engineers), kStatusNotFound);
}

TEST_F(ConfigDevserver, CurrentLoginIdentityIsTheLoggedInUsersIdentity) {
  IdentityInfo id{};
  // With no one logged in, the call fails with the devserver's not-logged-in status.
  EXPECT_EQ(GetCurrentLoginIdentity(key, &id), dev::kStatusNotLoggedIn);
  ASSERT_EQ(Login(key, "bob", "pw-b"), VORN_OK);
  ASSERT_EQ(GetCurrentLoginIdentity(key, &id), VORN_OK);
  EXPECT_STREQ(id.name, "Operators");

  IdentityInfo viewers{};
  Set(viewers.name, "Viewers");
  // An identity may be created with no permissions at all.
  ASSERT_EQ(CreateIdentity(key, viewers, nullptr, 0), VORN_OK);
  UserInfo bob{};
  Set(bob.name, "bob");
  // Moving bob to Viewers changes what the same login reports at once, with no new login.
  ASSERT_EQ(UpdateUser(key, bob, viewers), VORN_OK);
  ASSERT_EQ(GetCurrentLoginIdentity(key, &id), VORN_OK);
  EXPECT_STREQ(id.name, "Viewers");
}

TEST_F(ConfigDevserver, TypesAndInstancesComeFromPointNames) {
  for (const char* n :
       {"Plant.Boiler.Temp", "Plant.Boiler.Press", "Plant.Pump.Flow", "Yard.Gate.Open"}) {
    ASSERT_EQ(CreatePoint(key, Point(n), nullptr, nullptr), VORN_OK);
  }
  // The string point is counted separately from Plant.Boiler's numeric points.
  ASSERT_EQ(CreateStringPoint(key, StringPoint("Plant.Boiler.Mode")), VORN_OK);

  GuardedArray<TypeInfo> types(4);
  int32_t count = 0;
  // Types are the first name segments, Plant and Yard.
  ASSERT_EQ(LoadAllTypes(key, types.data(), 4, &count), VORN_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(types[0].name, "Plant");
  // Plant has four points in two instances, Boiler and Pump, and its number is expected to be 2.
  EXPECT_EQ(+types[0].number, 2u);
  // The type list clears the array past the records it stored.
  EXPECT_TRUE(types.ElementIs(2, 0));

  GuardedArray<InstanceInfo> inst(4);
  ASSERT_EQ(GetPointInstances(key, inst.data(), 4, &count), VORN_OK);
  // Instances are the first two name segments: Plant.Boiler, Plant.Pump and Yard.Gate.
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(inst[0].name, "Plant.Boiler");
  // Plant.Boiler has two numeric points (Temp, Press) and one string point (Mode), matching the
  // expected 2 and 1, and its text1 is its type.
  EXPECT_EQ(+inst[0].number1, 2u);
  EXPECT_EQ(+inst[0].number2, 1u);
  EXPECT_STREQ(inst[0].text1, "Plant");
  ASSERT_EQ(GetPointInstancesUnderType(key, "Yard", inst.data(), 4, &count), VORN_OK);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(inst[0].name, "Yard.Gate");
  // Both Plant instances start with "P" under type Plant, so two match.
  ASSERT_EQ(SearchInstance(key, "P", "Plant", "", "", inst.data(), 4, &count), VORN_OK);
  EXPECT_EQ(count, 2);

  GuardedArray<PointInfo> points(4);
  ASSERT_EQ(GetInstancePoints(key, "Plant.Boiler", 0, 0, points.data(), 4, &count), VORN_OK);
  ASSERT_EQ(count, 2);
  // Name order puts Press before Temp, and the full 64-bit setting2 survives the list reply.
  EXPECT_STREQ(points[0].name, "Plant.Boiler.Press");
  EXPECT_EQ(+points[0].setting2, 0x1122334455667788ull);
  // With (1, 1) only the second point in name order comes back, where (0, 0) gave both.
  ASSERT_EQ(GetInstancePoints(key, "Plant.Boiler", 1, 1, points.data(), 4, &count), VORN_OK);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(points[0].name, "Plant.Boiler.Temp");
  GuardedArray<StringPointInfo> strings(2);
  ASSERT_EQ(GetInstanceStringPoints(key, "Plant.Boiler", 0, 0, strings.data(), 2, &count), VORN_OK);
  EXPECT_EQ(count, 1);
  // The instance string point list leaves elements past its records untouched.
  EXPECT_TRUE(strings.ElementIs(1, 0x5A));
  GuardedArray<ImagePointInfo> images(1);
  ASSERT_EQ(GetInstanceImagePoints(key, "Plant.Boiler", 0, 0, images.data(), 1, &count), VORN_OK);
  // Plant.Boiler has no image points, so the count is zero.
  EXPECT_EQ(count, 0);
}

TEST_F(ConfigDevserver, InstanceDescriptions) {
  InstanceDesc d{};
  Set(d.name, "Plant.Boiler");
  Set(d.text1, "main boiler");
  // The first call creates the description and the second, with the same name, updates it.
  ASSERT_EQ(CreateOrUpdateInstanceDesc(key, d), VORN_OK);
  uint32_t id = 0, again = 0;
  ASSERT_EQ(GetInstanceDescID(key, "Plant.Boiler", &id), VORN_OK);
  EXPECT_GT(id, 0u);
  Set(d.text1, "old boiler");
  ASSERT_EQ(CreateOrUpdateInstanceDesc(key, d), VORN_OK);
  ASSERT_EQ(GetInstanceDescID(key, "Plant.Boiler", &again), VORN_OK);
  EXPECT_EQ(again, id);  // an update keeps the identifier
  // After the first remove, a second remove and an ID read both report not found.
  EXPECT_EQ(RemoveInstanceDesc(key, "Plant.Boiler"), VORN_OK);
  EXPECT_EQ(RemoveInstanceDesc(key, "Plant.Boiler"), kStatusNotFound);
  EXPECT_EQ(GetInstanceDescID(key, "Plant.Boiler", &id), kStatusNotFound);
}

TEST_F(ConfigDevserver, ExtendDataWithBackUps) {
  PointExtendData e{};
  // pair1 carries a full 64-bit value, so a narrowed copy would break the comparison below.
  e.pair1 = {1, 0xAAAAAAAAAAAAAAAAull};
  e.pair6 = {6, 6};
  Set(e.text1, "first");
  Set(e.text10, "ten");
  e.extra3 = 3;
  // Extend data cannot be written for a point that does not exist yet.
  EXPECT_EQ(CreateOrUpdatePointExtendData(key, "Plant.Pump.Flow", e), kStatusNotFound);
  ASSERT_EQ(CreatePoint(key, Point("Plant.Pump.Flow"), nullptr, nullptr), VORN_OK);
  ASSERT_EQ(CreateOrUpdatePointExtendData(key, "Plant.Pump.Flow", e), VORN_OK);
  PointExtendData back{};
  ASSERT_EQ(SearchPointExtendData(key, "Plant.Pump.Flow", &back), VORN_OK);
  // The whole structure is compared, so every extend data field must round-trip.
  EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);

  Set(e.text1, "second");
  ASSERT_EQ(CreateOrUpdatePointExtendData(key, "Plant.Pump.Flow", e), VORN_OK);
  ASSERT_EQ(DeletePointExtendData(key, "Plant.Pump.Flow"), VORN_OK);
  EXPECT_EQ(DeletePointExtendData(key, "Plant.Pump.Flow"), kStatusNotFound);
  // The search reports not found after the delete, yet the backups searched below remain.
  EXPECT_EQ(SearchPointExtendData(key, "Plant.Pump.Flow", &back), kStatusNotFound);

  GuardedArray<PointExtendBackUpData> backups(4);
  int32_t count = 0;
  // The range 0 to 0x7FFFFFFF, the largest signed 32-bit value, takes in every backup. The two
  // records hold the texts of the first and second write, in that order.
  ASSERT_EQ(
      SearchPointExtendBackUpData(key, "Plant.Pump.Flow", 0, 0x7FFFFFFF, backups.data(), 4, &count),
      VORN_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(backups[0].data.text1, "first");
  EXPECT_STREQ(backups[1].data.text1, "second");
  EXPECT_GT(+backups[0].back_up_number, 0u);
  EXPECT_TRUE(backups.ElementIs(2, 0x5A));
  // Per record: a capacity of one takes the first backup of the first packet.
  ASSERT_EQ(
      SearchPointExtendBackUpData(key, "Plant.Pump.Flow", 0, 0x7FFFFFFF, backups.data(), 1, &count),
      VORN_E_CAPACITY);
  // Unlike the configuration lists, which skip a packet that does not fit, this list stores
  // records one by one up to the capacity.
  EXPECT_EQ(count, 1);
  // A range ending at 1 holds none of the backups, so the count is zero.
  EXPECT_EQ(SearchPointExtendBackUpData(key, "Plant.Pump.Flow", 0, 1, backups.data(), 4, &count),
            VORN_OK);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace vorn::testing
