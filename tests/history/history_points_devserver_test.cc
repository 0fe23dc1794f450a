// The history point lists against the devserver: selection by service and by
// name prefix, the EX form with and without extend data, capacity over
// several packets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "VornProxyApi.h"
#include "support/dev_fixture.h"
#include "support/guarded_array.h"
#include "support/library_key.h"

namespace vorn::testing {
namespace {

// Sets up a development server that sends three records per packet and fills it with history
// points, then checks the point-list calls that select by service or by name prefix. The fixture
// creates seven numeric points (Hist.N0 to N4 in svcA, N5 and N6 in svcB), one string point in
// svcA and one image point in svcB. Each test passes GuardedArray buffers pre-filled with a byte
// pattern, so it can see which elements a call wrote and that nothing was written past capacity.
// Set copies text into a fixed char array, taking the array length from its type.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  CopyToField(field, N, text);
}

class HistoryPointsDevserver : public ::testing::Test {
 protected:
  // The first five points get text1 "svcA" and the last two "svcB", so selecting svcA yields
  // exactly Hist.N0 to Hist.N4 in creation order.
  void SetUp() override {
    for (int i = 0; i < 7; ++i) {
      PointInfo p{};
      Set(p.name, "Hist.N" + std::to_string(i));
      Set(p.text1, i < 5 ? "svcA" : "svcB");
      p.number = static_cast<uint32_t>(i);
      ASSERT_EQ(CreatePoint(key, p, nullptr, nullptr), VORN_OK);
    }
    StringPointInfo s{};
    Set(s.name, "Hist.S0");
    Set(s.text1, "svcA");
    ASSERT_EQ(CreateStringPoint(key, s), VORN_OK);
    // The memset zeroes every byte of the record, padding included, before the name and text1 are
    // set.
    auto img = std::make_unique<ImagePointInfo>();
    std::memset(img.get(), 0, sizeof *img);
    Set(img->name, "Hist.I0");
    Set(img->text1, "svcB");
    ASSERT_EQ(CreateImagePoint(key, *img), VORN_OK);
  }

  static dev::Options ThreePerPacket() {
    dev::Options o;
    o.records_per_packet = 3;
    return o;
  }
  // This member is declared before key, and members initialise in declaration order, so the server
  // already exists when key reads its port.
  std::unique_ptr<dev::DevServer> server = StartDevServer(ThreePerPacket());
  LibraryKey key{server->port()};
  ServiceInfo svc_a = [] {
    ServiceInfo s{};
    Set(s.name, "svcA");
    return s;
  }();
};

TEST_F(HistoryPointsDevserver, ServiceSelectedLists) {
  GuardedArray<PointInfo> out(8);
  int32_t count = 0;
  // The six empty strings select nothing beyond the service, so all five svcA numeric points fit
  // in the capacity of 8.
  ASSERT_EQ(GetHistoryPoints(key, svc_a, "", "", "", "", "", "", out.data(), 8, &count), VORN_OK);
  EXPECT_EQ(count, 5);
  EXPECT_STREQ(out[4].name, "Hist.N4");
  // 0x5A is GuardedArray's default fill, so this call writes only the first count elements.
  EXPECT_TRUE(out.ElementIs(5, 0x5A));  // not cleared
  // Five records in packets of three: 3 + 2; a capacity of 4 takes the first.
  EXPECT_EQ(GetHistoryPoints(key, svc_a, "", "", "", "", "", "", out.data(), 4, &count),
            VORN_E_CAPACITY);
  // With capacity 4 the call keeps only the first packet of three and reports its count, not the
  // full five.
  EXPECT_EQ(count, 3);
  // Adding "Hist.N1" as a further selector narrows the svcA list to a single point.
  ASSERT_EQ(GetHistoryPoints(key, svc_a, "Hist.N1", "", "", "", "", "", out.data(), 8, &count),
            VORN_OK);
  EXPECT_EQ(count, 1);

  GuardedArray<StringPointInfo> strings(2);
  ASSERT_EQ(GetStringHistoryPoints(key, svc_a, "", "", "", "", "", "", strings.data(), 2, &count),
            VORN_OK);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(strings[0].name, "Hist.S0");
  GuardedArray<ImagePointInfo> images(1);
  // The only image point is in svcB, yet a zeroed ServiceInfo still returns it, so an empty
  // service name does not filter by service.
  ServiceInfo everything{};
  ASSERT_EQ(
      GetImageHistoryPoints(key, everything, "", "", "", "", "", "", images.data(), 1, &count),
      VORN_OK);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(images.GuardIntact());
}

TEST_F(HistoryPointsDevserver, ExFormCarriesExtendDataWhereThereIsSome) {
  PointExtendData e{};
  Set(e.text5, "five");
  e.extra2 = 22;
  ASSERT_EQ(CreateOrUpdatePointExtendData(key, "Hist.N2", e), VORN_OK);
  // The fill of 0x11 lets the test tell untouched elements from written ones, including the zeroed
  // extend part of points that have no extend data.
  GuardedArray<HistoryPointInfoEx> out(6, 0x11);
  int32_t count = 0;
  ASSERT_EQ(GetHistoryPointsEX(key, svc_a, "", "", "", "", "", "", out.data(), 6, &count), VORN_OK);
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(out[2].point.name, "Hist.N2");
  EXPECT_STREQ(out[2].extend.text5, "five");
  // Unary plus gives EXPECT_EQ a plain value to take by reference instead of the struct field
  // itself.
  EXPECT_EQ(+out[2].extend.extra2, 22u);
  PointExtendData zero{};
  // Hist.N3 has no extend data, so every byte of its extend part must be zero rather than keep the
  // 0x11 fill.
  EXPECT_EQ(std::memcmp(&out[3].extend, &zero, sizeof zero), 0);
  EXPECT_STREQ(out[3].point.name, "Hist.N3");
  EXPECT_TRUE(out.ElementIs(5, 0x11));
}

TEST_F(HistoryPointsDevserver, NameSelectedLists) {
  GuardedArray<PointInfo> out(8, 0x33);
  int32_t count = 0;
  // Under the prefix Hist.N, the arguments 2 and 3 yield the three names Hist.N2 through Hist.N4.
  ASSERT_EQ(GetPointsUnderHistory(key, "Hist.N", 2, 3, out.data(), 8, &count), VORN_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(out[0].name, "Hist.N2");
  EXPECT_STREQ(out[2].name, "Hist.N4");
  EXPECT_TRUE(out.ElementIs(3, 0));  // GetPointsUnderHistory clears the whole array
  GuardedArray<StringPointInfo> strings(2, 0x33);
  // The arguments 0 and 0 return all matches under "Hist.". Unlike the numeric call, element 1
  // keeps its 0x33 fill, so this call does not clear the array.
  ASSERT_EQ(GetPointsUnderStringHistory(key, "Hist.", 0, 0, strings.data(), 2, &count), VORN_OK);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(strings.ElementIs(1, 0x33));
  GuardedArray<ImagePointInfo> images(1);
  ASSERT_EQ(GetPointsUnderImageHistory(key, "Hist.I", 0, 0, images.data(), 1, &count), VORN_OK);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(images[0].name, "Hist.I0");
}

}  // namespace
}  // namespace vorn::testing
