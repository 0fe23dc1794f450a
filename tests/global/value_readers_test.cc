// Reads of current values by index, full name, server name and from the
// value cache: what each reader sends, what it reports, and the fallback to
// the redundant server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "support/global_fixture.h"
#include "transport/socket.h"

namespace vorn::testing {
namespace {

using namespace std::chrono_literals;

// A report whose bytes the readers must not touch are filled with 0xAB.
ValueReport FreshReport() {
  // Every byte is set to 0xAB, so any field a reader leaves alone still shows that pattern
  // afterwards.
  ValueReport r;
  std::memset(&r, 0xAB, sizeof r);
  return r;
}

void ExpectUntouchedReserve(const ValueReport& r) {
  for (uint8_t b : r.reserved0) EXPECT_EQ(b, 0xAB);
  for (uint8_t b : r.reserved1) EXPECT_EQ(b, 0xAB);
}

// Two dev servers each get a realtime script. The redundant server's port is handed to
// ConnectGlobal only when WithRedundant() is true; otherwise port 0 is passed.
class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    primary_ = StartDevServerWith([&](dev::HandlerTable& t) { primary_rt_.Install(t); });
    redundant_ = StartDevServerWith([&](dev::HandlerTable& t) { redundant_rt_.Install(t); });
    ASSERT_TRUE(primary_ && redundant_);
    ASSERT_TRUE(ConnectGlobal(dir_, primary_->port(), WithRedundant() ? redundant_->port() : 0));
  }
  // gtest calls SetUp after the fixture is fully constructed. This virtual call therefore reaches
  // the override in ReadersWithoutRedundantTest.
  virtual bool WithRedundant() const { return true; }

  ConfigDir dir_;
  RealtimeScript primary_rt_;
  RealtimeScript redundant_rt_;
  std::unique_ptr<dev::DevServer> primary_;
  std::unique_ptr<dev::DevServer> redundant_;
};

class ReadersWithoutRedundantTest : public ReadersTest {
 protected:
  bool WithRedundant() const override { return false; }
};

TEST_F(ReadersTest, FullNamesAreSentResolved) {
  dir_.Write("ShortIDMap.csv", "SRV.JSFW.T1,x\n");
  struct Case {
    const char* full_name;
    const char* sent;
  };
  // The node before the first dot is never sent. AI0001 under UNIT1 is joined with an underscore
  // in either letter case, while TEMP, an eight-digit AI and the CALC group keep the dot.
  const Case cases[] = {
      {"SRV.UNIT1.AI0001", "UNIT1_AI0001"},
      {"SRV.UNIT1.ai0001", "UNIT1_ai0001"},
      {"SRV.UNIT1.TEMP", "UNIT1.TEMP"},
      {"SRV.UNIT1.AI00000001", "UNIT1.AI00000001"},
      {"SRV.CALC.AI01", "CALC.AI01"},
  };
  // Each case's sent name is the last single read the primary script recorded.
  for (const Case& c : cases) {
    double value = 0;
    uint32_t time = 0;
    uint16_t status = 0;
    ASSERT_EQ(ReadOrginalVal(c.full_name, &value, &time, &status), 0);
    ASSERT_FALSE(primary_rt_.SingleReads().empty());
    EXPECT_EQ(primary_rt_.SingleReads().back(), c.sent) << c.full_name;
  }
  // Index references read the registered point's short name.
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.REG.P1", &index), 0);
  double value = 0;
  uint32_t time = 0;
  uint16_t status = 0;
  // A numeric last part is read as a point index. "SRV.UNIT1.<index>" sends the short name REG.P1
  // of the point just registered as N.REG.P1.
  const std::string reference = "SRV.UNIT1." + std::to_string(index);
  ASSERT_EQ(ReadOrginalVal(reference.c_str(), &value, &time, &status), 0);
  ASSERT_FALSE(primary_rt_.SingleReads().empty());
  EXPECT_EQ(primary_rt_.SingleReads().back(), "REG.P1");
  // Failures of resolution are returned and send nothing.
  const size_t sent = primary_rt_.SingleReads().size();
  value = 5;
  // Index 7 is unregistered, the second name has an empty last part, and the third has no last
  // part. Each gives -1, leaves value at 5 and sends no request.
  EXPECT_EQ(ReadOrginalVal("SRV.UNIT1.7", &value, &time, &status), -1);
  EXPECT_EQ(ReadOrginalVal("SRV.UNIT1.", &value, &time, &status), -1);
  EXPECT_EQ(ReadOrginalVal("SRV.UNIT1", &value, &time, &status), -1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(primary_rt_.SingleReads().size(), sent);
}

TEST_F(ReadersTest, ReadOrginalValFallsBackToTheRedundantServer) {
  primary_rt_.Set("G.T", {100, 1.5, 7});
  redundant_rt_.Set("G.T", {200, 2.5, 8});
  double value = 0;
  uint32_t time = 0;
  uint16_t status = 0;
  ASSERT_EQ(ReadOrginalVal("N.G.T", &value, &time, &status), 0);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(time, 100u);
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(redundant_rt_.SingleReads().empty());

  // With the primary failing, the read is repeated on the redundant server, and value, time and
  // status all come from its record.
  primary_rt_.FailWith(-5);
  ASSERT_EQ(ReadOrginalVal("N.G.T", &value, &time, &status), 0);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(time, 200u);
  EXPECT_EQ(status, 8);

  // Both fail: the redundant server's code is the value; time and status stay.
  redundant_rt_.FailWith(-6);
  // The call still returns 0; only the value carries the failure code -6. Time and status keep the
  // redundant server's earlier 200 and 8.
  ASSERT_EQ(ReadOrginalVal("N.G.T", &value, &time, &status), 0);
  EXPECT_EQ(value, -6.0);
  EXPECT_EQ(time, 200u);
  EXPECT_EQ(status, 8);
}

// With no redundant server, the primary's failure code -5 becomes ReadOrginalVal's value.
// VBAReadVal returns that code instead and writes 0.0 as the value.
TEST_F(ReadersWithoutRedundantTest, ThePrimaryResultIsFinalWithoutARedundantServer) {
  primary_rt_.FailWith(-5);
  double value = 0;
  uint32_t time = 9;
  uint16_t status = 9;
  ASSERT_EQ(ReadOrginalVal("N.G.T", &value, &time, &status), 0);
  EXPECT_EQ(value, -5.0);
  EXPECT_EQ(time, 9u);
  EXPECT_EQ(status, 9);
  EXPECT_EQ(VBAReadVal("G.T", &value), -5);
  EXPECT_EQ(value, 0.0);  // the zeroed record's value
}

TEST_F(ReadersTest, ReadValReportsTheValueAndItsStatusWord) {
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.T", &index), 0);
  struct Case {
    double value;
    uint16_t status_word;
    const char* text;
  };
  // Nonzero values and NaN give status word 0x1043, while 0 and -0 give 0x1003. The text has six
  // decimals, and -0.0 keeps its sign in it although it compares equal to 0.0.
  const Case cases[] = {
      {2.5, 0x1043, "2.500000"},
      {0.0, 0x1003, "0.000000"},
      {-0.0, 0x1003, "-0.000000"},
      {-3.25, 0x1043, "-3.250000"},
      {std::numeric_limits<double>::quiet_NaN(), 0x1043, "nan"},
  };
  for (const Case& c : cases) {
    primary_rt_.Set("G.T", {1234, c.value, 3});
    double value = 99;
    ValueReport report = FreshReport();
    ASSERT_EQ(ReadVal(index, &value, &report), 0);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value));
    } else {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(+report.status_word, c.status_word) << c.text;
    EXPECT_EQ(+report.time, 1234u);
    EXPECT_STREQ(report.value_text, c.text);
    ExpectUntouchedReserve(report);
  }
  // ReadVal sends the registered point's short name G.T, not its full name.
  EXPECT_EQ(primary_rt_.SingleReads().at(0), "G.T");  // the short name is read
}

TEST_F(ReadersTest, ReadValTextIsCutToItsField) {
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.T", &index), 0);
  // 1e300 printed with six decimals is far longer than value_text. The text is cut to the field
  // size minus its terminator and still starts with the leading digits "1000".
  primary_rt_.Set("G.T", {1, 1e300, 0});
  double value = 0;
  ValueReport report = FreshReport();
  ASSERT_EQ(ReadVal(index, &value, &report), 0);
  EXPECT_EQ(std::strlen(report.value_text), sizeof report.value_text - 1);
  EXPECT_EQ(std::string(report.value_text, 4), "1000");
}

TEST_F(ReadersTest, ReadValAfterTransportFailureOnBothServers) {
  // Both servers hold the read longer than five readiness waits: -1002.
  SetReadinessWaitForTesting(40);
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.T", &index), 0);
  primary_rt_.StallSingleReads(600ms);
  redundant_rt_.StallSingleReads(600ms);
  double value = 0;
  ValueReport report = FreshReport();
  // ReadVal returns 0 even though both servers failed. The failure shows as value -1002, time 0
  // and status word 0x1003, and each server was asked exactly once.
  ASSERT_EQ(ReadVal(index, &value, &report), 0);
  EXPECT_EQ(value, -1002.0);
  EXPECT_STREQ(report.value_text, "-1002.000000");
  EXPECT_EQ(+report.time, 0u);
  EXPECT_EQ(+report.status_word, 0x1003);
  ExpectUntouchedReserve(report);
  EXPECT_EQ(primary_rt_.SingleReads().size(), 1u);
  EXPECT_EQ(redundant_rt_.SingleReads().size(), 1u);
}

TEST_F(ReadersTest, ReadValOfAnUnregisteredIndexWritesNothing) {
  double value = 7;
  ValueReport report = FreshReport();
  // Index 1 was never registered, so -1 comes back with value still 7 and every report byte
  // untouched, including the status word 0xABAB.
  EXPECT_EQ(ReadVal(1, &value, &report), -1);
  EXPECT_EQ(value, 7);
  ExpectUntouchedReserve(report);
  EXPECT_EQ(+report.status_word, 0xABAB);
}

TEST_F(ReadersTest, ServerNameReadersSendTheNameUnchanged) {
  // The script is keyed by the full dotted name, because these readers send the caller's text
  // without resolving it.
  primary_rt_.Set("SRV.UNIT1.AI0001", {5, 4.5, 6});
  double value = 0;
  EXPECT_EQ(VBAReadVal("SRV.UNIT1.AI0001", &value), 0);
  EXPECT_EQ(value, 4.5);
  uint32_t time = 0;
  uint16_t status = 0;
  value = 0;
  EXPECT_EQ(DelphiGetRTVal("SRV.UNIT1.AI0001", &value, &time, &status), 0);
  EXPECT_EQ(value, 4.5);
  EXPECT_EQ(time, 5u);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(primary_rt_.SingleReads(),
            (std::vector<std::string>{"SRV.UNIT1.AI0001", "SRV.UNIT1.AI0001"}));
}

// VBAReadVal repeats a failed read on the redundant server. The Delphi readers return the
// primary's code -5, copy a zeroed record, and leave the redundant server's read count unchanged.
TEST_F(ReadersTest, VbaReadValFallsBackButDelphiReadersDoNot) {
  primary_rt_.FailWith(-5);
  redundant_rt_.Set("G.T", {3, 3.5, 4});
  double value = 0;
  EXPECT_EQ(VBAReadVal("G.T", &value), 0);
  EXPECT_EQ(value, 3.5);

  const size_t redundant_reads = redundant_rt_.SingleReads().size();
  uint32_t time = 77;
  uint16_t status = 77;
  value = 77;
  EXPECT_EQ(DelphiGetRTVal("G.T", &value, &time, &status), -5);
  // The zeroed record's fields are copied in every case.
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(time, 0u);
  EXPECT_EQ(status, 0);
  // The image buffer starts at 0xEE, so reading all zeros afterwards shows the whole zeroed record
  // was copied over it.
  std::vector<uint8_t> data(VORN_IMAGE_SIZE, 0xEE);
  EXPECT_EQ(DelphiGetImageRTVal("G.I", data.data(), &time, &status), -5);
  EXPECT_EQ(data, std::vector<uint8_t>(VORN_IMAGE_SIZE, 0));
  EXPECT_EQ(redundant_rt_.SingleReads().size(), redundant_reads);
}

TEST_F(ReadersTest, DelphiGetImageRTValCopiesExactly10000Bytes) {
  // A 3000-byte image whose bytes are i*7 truncated to 8 bits; it is shorter than the caller's
  // buffer.
  std::vector<uint8_t> image(3000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  primary_rt_.SetImage("G.I", 11, image, 12);
  // A guard byte behind the caller's 10000 bytes must survive.
  std::vector<uint8_t> data(VORN_IMAGE_SIZE + 1, 0xEE);
  uint32_t time = 0;
  uint16_t status = 0;
  EXPECT_EQ(DelphiGetImageRTVal("G.I", data.data(), &time, &status), 0);
  EXPECT_EQ(time, 11u);
  EXPECT_EQ(status, 12);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), data.begin()));
  // Bytes 3000..9999 are zero-filled and the guard at index 10000 stays 0xEE, so exactly
  // VORN_IMAGE_SIZE bytes are written.
  EXPECT_TRUE(std::all_of(data.begin() + 3000, data.end() - 1, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(data.back(), 0xEE);
}

TEST_F(ReadersTest, GetValueListReadsResolvedNamesInOneListRead) {
  primary_rt_.Set("G.T1", {1, 1.0, 0});
  primary_rt_.Set("G_AI2", {2, 2.0, 0});
  // "N.G." resolves to an empty name, which is still sent as an empty entry. Entries the server
  // holds no value for (the empty one and G.T3) come back as 0.
  const char* names[] = {"N.G.T1", "N.G.AI2", "N.G.", "N.G.T3"};
  double values[4] = {9, 9, 9, 9};
  ASSERT_EQ(GetValueList(4, names, values), 0);
  EXPECT_EQ(values[0], 1.0);
  EXPECT_EQ(values[1], 2.0);
  EXPECT_EQ(values[2], 0.0);
  EXPECT_EQ(values[3], 0.0);
  // Only the list reads of this call are counted (no point is registered,
  // so the refresh thread sends none).
  const auto lists = primary_rt_.ListReads();
  ASSERT_EQ(lists.size(), 1u);
  // One list read carries all four resolved names in call order; G.AI2 is sent as G_AI2.
  EXPECT_EQ(lists[0], (std::vector<std::string>{"G.T1", "G_AI2", "", "G.T3"}));

  // Failure on both servers: the caller's values stay as they were.
  primary_rt_.FailWith(-5);
  redundant_rt_.FailWith(-6);
  double kept[4] = {9, 9, 9, 9};
  // The call returns the redundant server's code -6 and leaves every caller value at 9. The
  // redundant server was asked exactly once.
  EXPECT_EQ(GetValueList(4, names, kept), -6);
  EXPECT_EQ(kept[0], 9);
  EXPECT_EQ(redundant_rt_.ListReads().size(), 1u);
}

TEST_F(ReadersTest, ReadValByFullNameReadsTheValueCache) {
  primary_rt_.Set("G.T", {42, 6.5, 1});
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.T", &index), 0);
  // Waiting for a second list read means the first cycle, which follows the registration, has
  // finished storing its values.
  ASSERT_TRUE(primary_rt_.WaitForListReads(2));  // a whole cycle has stored its values
  double value = 0;
  ValueReport report = FreshReport();
  // OTHER names no server, but the cache lookup still finds G.T, because the node part is not used
  // for it.
  ASSERT_EQ(ReadValByFullName("OTHER.G.T", &value, &report), 0);  // the node names nothing
  EXPECT_EQ(value, 6.5);
  EXPECT_EQ(+report.time, 42u);
  EXPECT_EQ(+report.status_word, 0x1043);
  EXPECT_STREQ(report.value_text, "6.500000");
  ExpectUntouchedReserve(report);

  // Names not in the cache: never registered, or resolving to the underscore form.
  ASSERT_EQ(FindPointIndex("N.G.AI1", &index), 0);
  for (const char* name : {"N.G.U", "N.G.AI1"}) {
    report = FreshReport();
    ASSERT_EQ(ReadValByFullName(name, &value, &report), 0);
    // A cache miss still returns 0, with value -10013, time 0, status word 0x1003 and the matching
    // text.
    EXPECT_EQ(value, -10013.0);
    EXPECT_EQ(+report.time, 0u);
    EXPECT_EQ(+report.status_word, 0x1003);
    EXPECT_STREQ(report.value_text, "-10013.000000");
  }
  EXPECT_TRUE(primary_rt_.SingleReads().empty());  // the cache is read, not the server
  // A name with an empty last part is refused with -1.
  EXPECT_EQ(ReadValByFullName("N.G.", &value, &report), -1);
}

// With no ConnectGlobal, each reader returns -1. The report's reserved bytes keep 0xAB, and stdout
// is captured to keep the run quiet.
TEST(ReadersWithoutConnectionTest, EveryReaderReturnsMinusOne) {
  ConfigDir dir;
  ::testing::internal::CaptureStdout();
  double value = 0;
  uint32_t time = 0;
  uint16_t status = 0;
  ValueReport report = FreshReport();
  std::vector<uint8_t> data(VORN_IMAGE_SIZE);
  const char* names[] = {"N.G.T"};
  EXPECT_EQ(ReadOrginalVal("N.G.T", &value, &time, &status), -1);
  EXPECT_EQ(ReadValByFullName("N.G.T", &value, &report), -1);
  EXPECT_EQ(VBAReadVal("G.T", &value), -1);
  EXPECT_EQ(DelphiGetRTVal("G.T", &value, &time, &status), -1);
  EXPECT_EQ(DelphiGetImageRTVal("G.T", data.data(), &time, &status), -1);
  EXPECT_EQ(GetValueList(1, names, &value), -1);
  EXPECT_EQ(GetRTFull("N.G.T", &value, nullptr, 0, &time, 0, 0, &status, 0, 0, nullptr, 0, nullptr),
            -1);
  ::testing::internal::GetCapturedStdout();
  ExpectUntouchedReserve(report);
}

}  // namespace
}  // namespace vorn::testing

namespace vorn::testing {
namespace {

// GetRTFull against the devserver's point definitions and current values.
class GetRTFullTest : public GlobalDevTest {};

TEST_F(GetRTFullTest, ReadsTheDefinitionAndCurrentValue) {
  PointInfo point;
  std::memset(&point, 0, sizeof point);
  std::strcpy(point.name, "G_AI1");
  std::strcpy(point.description, "boiler inlet temperature");
  std::strcpy(point.unit, "degC");
  const uint32_t key = global::PrimaryKey();
  // The point is created on the primary server with a description and a unit, then given the value
  // 21.5 at time 1234 with status 3.
  ASSERT_EQ(CreatePoint(key, point, nullptr, nullptr), 0);
  const NumericValue v{1234, 21.5, 3};
  ASSERT_EQ(SendSinglePoint(key, "G_AI1", &v, 1), 0);

  double value = 0;
  char text[VORN_VALUE_TEXT_SIZE + 1];
  // Filling the text with 'x' makes the STREQ check prove that a terminator was written after
  // "21.500000".
  std::memset(text, 'x', sizeof text);
  uint32_t time = 0;
  uint16_t status = 0;
  char description[VORN_NAME_SIZE];
  char unit[VORN_UNIT_SIZE];
  ASSERT_EQ(GetRTFull("N.G.AI1", &value, text, 1, &time, 2, 3, &status, 4, 5, description, 6,
                      unit),
            0);
  EXPECT_EQ(value, 21.5);
  EXPECT_STREQ(text, "21.500000");
  EXPECT_EQ(time, 1234u);
  EXPECT_EQ(status, 3);
  EXPECT_STREQ(description, "boiler inlet temperature");
  EXPECT_STREQ(unit, "degC");

  // Every output may be NULL.
  EXPECT_EQ(GetRTFull("N.G.AI1", nullptr, nullptr, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0,
                      nullptr),
            0);
  // A failure writes nothing and returns the code.
  value = 7;
  // For a point that was never created, the server's nonzero code is returned and value keeps its
  // 7.
  EXPECT_NE(GetRTFull("N.G.MISSING", &value, text, 0, &time, 0, 0, &status, 0, 0, description,
                      0, unit),
            0);
  EXPECT_EQ(value, 7);
  // A name with an empty last part fails resolution with -1.
  EXPECT_EQ(GetRTFull("N.G.", &value, text, 0, &time, 0, 0, &status, 0, 0, description, 0, unit),
            -1);
}

}  // namespace
}  // namespace vorn::testing
