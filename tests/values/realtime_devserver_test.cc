// Real-time reads against the devserver: one record per name in the order of
// the names, list answers across packets and requests, unknown names.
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

// Copies text into a fixed char field; N is deduced from the array type, so a caller cannot pass a
// size that differs from the field it names.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  CopyToField(field, N, text);
}

// Each test gets its own devserver and a key connected to it. server is declared before key, so it
// is constructed first and key can take server->port() in its initializer.
class RealtimeDevserver : public ::testing::Test {
 protected:
  // With three records per packet, list answers span many packets: 130 names travel as requests of
  // 118 and 12 names, answered in 40 and 4 packets.
  static dev::Options ThreePerPacket() {
    dev::Options o;
    o.records_per_packet = 3;
    return o;
  }
  // An ASSERT here returns only from this helper, not from the calling test, which goes on after a
  // failed definition.
  void DefineNumeric(const std::string& name) {
    PointInfo p{};
    Set(p.name, name);
    ASSERT_EQ(CreatePoint(key, p, nullptr, nullptr), VORN_OK);
  }

  std::unique_ptr<dev::DevServer> server = StartDevServer(ThreePerPacket());
  LibraryKey key{server->port()};
};

TEST_F(RealtimeDevserver, DefinedPointsWithoutValuesReadAsZeros) {
  std::vector<std::string> names;
  for (int i = 0; i < 130; ++i) {
    names.push_back("rt." + std::to_string(i));
    DefineNumeric(names.back());
  }
  std::vector<const char*> ptrs;
  for (const std::string& n : names) ptrs.push_back(n.c_str());
  // The 0x44 fill means an element reading all zero can only have been written by the read.
  GuardedArray<NumericValue> out(130, 0x44);
  // Two requests (118 + 12 names), each answered in packets of three.
  ASSERT_EQ(GetRTValueList(key, ptrs.data(), out.data(), 130), VORN_OK);
  // Every one of the 130 records, across both requests, must be zero: a defined point with no
  // value has time, value and status 0.
  for (size_t i = 0; i < 130; ++i) ASSERT_TRUE(out.ElementIs(i, 0)) << i;
  // Nothing was written past element 129 by the 12-name second request.
  EXPECT_TRUE(out.GuardIntact());

  NumericValue one;
  // Pre-filled so that a time of 0 below proves the single read wrote the record.
  std::memset(&one, 0x44, sizeof one);
  ASSERT_EQ(GetRTValue(key, "rt.7", &one), VORN_OK);
  EXPECT_EQ(+one.time, 0u);
}

TEST_F(RealtimeDevserver, AnUnknownNameFailsItsRequest) {
  DefineNumeric("known");
  NumericValue v{};
  // The server's status for an unknown name is returned as the call's result.
  EXPECT_EQ(GetRTValue(key, "unknown", &v), dev::kStatusNoSuchPoint);
  const char* names[] = {"known", "unknown"};
  NumericValue out[2];
  // One unknown name fails the whole list, even though the other name is defined.
  EXPECT_EQ(GetRTValueList(key, names, out, 2), dev::kStatusNoSuchPoint);
  // A numeric definition is not a string point.
  StringValue s{};
  EXPECT_EQ(GetStringRTValue(key, "known", &s), dev::kStatusNoSuchPoint);
  // The connection goes on.
  EXPECT_EQ(GetRTValue(key, "known", &v), VORN_OK);
}

TEST_F(RealtimeDevserver, StringAndImageDefinitionsReadAsEmptyValues) {
  StringPointInfo s{};
  Set(s.name, "text");
  ASSERT_EQ(CreateStringPoint(key, s), VORN_OK);
  auto img = std::make_unique<ImagePointInfo>();
  std::memset(img.get(), 0, sizeof *img);
  // One info struct is reused; only its name changes between the three creations.
  for (const char* n : {"cam1", "cam2", "cam3"}) {
    Set(img->name, n);
    ASSERT_EQ(CreateImagePoint(key, *img), VORN_OK);
  }
  // The same name may appear twice in one list; the 0x21 fill shows the second element was written
  // as zeros.
  const char* texts[] = {"text", "text"};
  GuardedArray<StringValue> strings(2, 0x21);
  ASSERT_EQ(GetStringRTValueList(key, texts, strings.data(), 2), VORN_OK);
  EXPECT_TRUE(strings.ElementIs(1, 0));
  const char* cams[] = {"cam1", "cam2", "cam3"};
  GuardedArray<ImageValue> images(3, 0x21);
  ASSERT_EQ(GetImageRTValueList(key, cams, images.data(), 3), VORN_OK);
  EXPECT_TRUE(images.ElementIs(2, 0));
  EXPECT_TRUE(images.GuardIntact());
}

TEST_F(RealtimeDevserver, WrittenValuesAreReadBackAsCurrentValues) {
  // Times arrive out of order (100, 200, 150): the current value is the record with the latest
  // time, 200, carrying 2.5 and status 4.
  const NumericValue written[] = {{100, 1.5, 3}, {200, 2.5, 4}, {150, 9.0, 5}};
  ASSERT_EQ(SendSinglePoint(key, "rt.num", written, 3), VORN_OK);
  NumericValue v{};
  ASSERT_EQ(GetRTValue(key, "rt.num", &v), VORN_OK);
  EXPECT_EQ(+v.time, 200u);  // the latest time, not the last write
  EXPECT_EQ(+v.value, 2.5);
  EXPECT_EQ(+v.status, 4);
  // A definition of the same name carries the current value too.
  DefineNumeric("rt.num");
  PointInfo info{};
  ASSERT_EQ(GetPointInfo(key, "rt.num", &info), VORN_OK);
  EXPECT_EQ(+info.value, 2.5);
  EXPECT_EQ(+info.time, 200u);
  EXPECT_EQ(+info.status, 4);

  StringValue text{};
  text.time = 5;
  Set(text.value, "hello");
  text.status = 6;
  ASSERT_EQ(SendSingleStringPoint(key, "rt.text", &text, 1), VORN_OK);
  StringValue sv;
  // The 0x7E fill makes EXPECT_STREQ pass only if the read wrote the terminating zero after
  // "hello".
  std::memset(&sv, 0x7E, sizeof sv);
  ASSERT_EQ(GetStringRTValue(key, "rt.text", &sv), VORN_OK);
  EXPECT_EQ(+sv.time, 5u);
  EXPECT_STREQ(sv.value, "hello");
  EXPECT_EQ(+sv.status, 6);

  auto image = std::make_unique<ImageValue>();
  // Zeroed first, so padding and unused data bytes are defined; the memcmp below then needs the
  // read to reproduce every byte of the record, byte 9999 included.
  std::memset(image.get(), 0, sizeof *image);
  image->time = 7;
  image->data[0] = 1;
  image->data[9999] = 2;
  image->status = 8;
  ASSERT_EQ(SendSingleImagePoint(key, "rt.image", image.get(), 1), VORN_OK);
  GuardedArray<ImageValue> back(1);
  ASSERT_EQ(GetImageRTValue(key, "rt.image", back.data()), VORN_OK);
  EXPECT_EQ(std::memcmp(back.data(), image.get(), sizeof *image), 0);
  EXPECT_TRUE(back.GuardIntact());
}

// 300 points written in one multi-point call come back through one list call, which the library
// splits into requests the devserver answers three records per packet.
TEST_F(RealtimeDevserver, ThreeHundredWrittenPointsReadBackInOneListCall) {
  std::vector<MultiPointValue> records(300);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < 300; ++i) {
    names.push_back("many." + std::to_string(i));
    // Unused name bytes are zero, so each record carries exactly its name.
    std::memset(&records[i], 0, sizeof records[i]);
    Set(records[i].name, names.back());
    records[i].value.time = 1000 + i;
    records[i].value.value = i * 0.25;
    records[i].value.status = static_cast<uint16_t>(i);
  }
  ASSERT_EQ(SendMultiPoint(key, records.data(), 300), VORN_OK);
  std::vector<const char*> ptrs;
  for (const std::string& n : names) ptrs.push_back(n.c_str());
  GuardedArray<NumericValue> out(300);
  ASSERT_EQ(GetRTValueList(key, ptrs.data(), out.data(), 300), VORN_OK);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(+out[i].time, 1000 + i) << i;
    ASSERT_EQ(+out[i].value, i * 0.25) << i;
    ASSERT_EQ(+out[i].status, i) << i;
  }
  EXPECT_TRUE(out.GuardIntact());
}

}  // namespace
}  // namespace vorn::testing
