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

// N is deduced from the array, so CopyToField always gets the full size of the destination field
// and callers cannot pass a wrong length.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  CopyToField(field, N, text);
}

// Each test gets its own devserver and a library key connected to it. `server` is declared before
// `key`, so it is started first and `key` can read its port; swapping the two members would use a
// null server.
class RealtimeDevserver : public ::testing::Test {
 protected:
  // Three records per packet makes even short list answers span several packets, so the library's
  // joining of packets is exercised.
  static dev::Options ThreePerPacket() {
    dev::Options o;
    o.records_per_packet = 3;
    return o;
  }
  // Only the name is set; `p{}` zeroes every other field. An ASSERT here returns from this helper
  // only, so the calling test goes on after a failed definition.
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
  GuardedArray<NumericValue> out(130, 0x44);
  // Two requests (118 + 12 names), each answered in packets of three.
  ASSERT_EQ(GetRTValueList(key, ptrs.data(), out.data(), 130), VORN_OK);
  for (size_t i = 0; i < 130; ++i) ASSERT_TRUE(out.ElementIs(i, 0)) << i;
  EXPECT_TRUE(out.GuardIntact());

  // Every byte of `one` is set to 0x44 first, so a time of 0 afterwards shows that the library
  // wrote the record.
  NumericValue one;
  std::memset(&one, 0x44, sizeof one);
  ASSERT_EQ(GetRTValue(key, "rt.7", &one), VORN_OK);
  // Unary plus copies the packed field into a temporary, since EXPECT_EQ would otherwise bind a
  // reference to a misaligned member.
  EXPECT_EQ(+one.time, 0u);
}

// A name the server does not know fails the whole request with the server's status rather than
// yielding one empty record; a list with one known and one unknown name fails the same way.
TEST_F(RealtimeDevserver, AnUnknownNameFailsItsRequest) {
  DefineNumeric("known");
  NumericValue v{};
  EXPECT_EQ(GetRTValue(key, "unknown", &v), dev::kStatusNoSuchPoint);
  const char* names[] = {"known", "unknown"};
  NumericValue out[2];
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
  // ImagePointInfo is 11264 bytes, so it is kept on the heap, zeroed once, and reused with a new
  // name for each camera.
  auto img = std::make_unique<ImagePointInfo>();
  std::memset(img.get(), 0, sizeof *img);
  for (const char* n : {"cam1", "cam2", "cam3"}) {
    Set(img->name, n);
    ASSERT_EQ(CreateImagePoint(key, *img), VORN_OK);
  }
  // The same name twice in one list still yields one record per position; the second one is
  // checked.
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

}  // namespace
}  // namespace vorn::testing
