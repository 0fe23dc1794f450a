// The byte layout of every record in the public header. Hosts fill and read
// these records directly, so a field that moves or a size that changes breaks
// every compiled host: each record is one test case that names the record and
// the field that moved.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "VornProxyApi.h"

namespace {

// One field of a public record: its member path as written, where the compiler put it, and where
// the header promises it.
struct FieldLayout {
  const char* field;
  // offsetof as compiled on this platform and with these build settings.
  size_t offset;
  size_t expected;
};

// One public record with its compiled size, its promised size and the fields to check. The record
// name also names the test case.
struct RecordLayout {
  const char* record;
  size_t size;
  size_t expected_size;
  // Nested paths such as value.status check that an embedded record keeps its own layout at its
  // place inside the outer one.
  std::vector<FieldLayout> fields;
};

// gtest prints a failing parameter with this overload, found by argument lookup in this namespace,
// so the record name is printed instead of a byte dump of the struct.
void PrintTo(const RecordLayout& r, std::ostream* os) { *os << r.record; }

// #f turns the member path into the text of the failure message, so VORN_FIELD(T, value.status,
// 212) reports "value.status".
#define VORN_FIELD(T, f, n) \
  FieldLayout { #f, offsetof(T, f), n }
// The field list is variadic because records have different numbers of checked fields; sizeof(T)
// is taken at compile time, like every offset.
#define VORN_RECORD(T, n, ...)        \
  RecordLayout {                      \
#T, sizeof(T), n, { __VA_ARGS__ } \
  }

// The numbers show the records carry no padding. NumericValue is 4 + 8 + 2 = 14 bytes (time at 0,
// value at 4, status at 12). MultiPointValue embeds one after a 200-byte name: 200 + 14 = 214,
// with value.status at 200 + 12 = 212. StatisticsValue is three of them: 3 × 14 = 42.
// HistoryPointInfoEx is PointInfo (1284) followed by PointExtendData (2084): 1284 + 2084 = 3368,
// and extend.extra3 sits at 1284 + 2080 = 3364.
const RecordLayout kRecords[] = {
    VORN_RECORD(NumericValue, 14,  //
                VORN_FIELD(NumericValue, time, 0), VORN_FIELD(NumericValue, value, 4),
                VORN_FIELD(NumericValue, status, 12)),
    VORN_RECORD(MultiPointValue, 214,  //
                VORN_FIELD(MultiPointValue, name, 0), VORN_FIELD(MultiPointValue, value, 200),
                VORN_FIELD(MultiPointValue, value.value, 204),
                VORN_FIELD(MultiPointValue, value.status, 212)),
    VORN_RECORD(StringValue, 206,  //
                VORN_FIELD(StringValue, time, 0), VORN_FIELD(StringValue, value, 4),
                VORN_FIELD(StringValue, status, 204)),
    VORN_RECORD(MultiStringPointValue, 406,  //
                VORN_FIELD(MultiStringPointValue, name, 0),
                VORN_FIELD(MultiStringPointValue, value.time, 200),
                VORN_FIELD(MultiStringPointValue, value.value, 204),
                VORN_FIELD(MultiStringPointValue, value.status, 404)),
    VORN_RECORD(ImageValue, 10006,  //
                VORN_FIELD(ImageValue, time, 0), VORN_FIELD(ImageValue, data, 4),
                VORN_FIELD(ImageValue, status, 10004)),
    VORN_RECORD(MultiImagePointValue, 10206,  //
                VORN_FIELD(MultiImagePointValue, name, 0),
                VORN_FIELD(MultiImagePointValue, value.time, 200),
                VORN_FIELD(MultiImagePointValue, value.data, 204),
                VORN_FIELD(MultiImagePointValue, value.status, 10204)),
    VORN_RECORD(StatisticsValue, 42,  //
                VORN_FIELD(StatisticsValue, maximum, 0), VORN_FIELD(StatisticsValue, minimum, 14),
                VORN_FIELD(StatisticsValue, average, 28),
                VORN_FIELD(StatisticsValue, average.status, 40)),
    VORN_RECORD(PerformanceInfo, 204,  //
                VORN_FIELD(PerformanceInfo, name, 0), VORN_FIELD(PerformanceInfo, value, 200)),
    VORN_RECORD(PointInfo, 1284,  //
                VORN_FIELD(PointInfo, name, 0), VORN_FIELD(PointInfo, description, 200),
                VORN_FIELD(PointInfo, setting1, 400), VORN_FIELD(PointInfo, setting2, 402),
                VORN_FIELD(PointInfo, setting3, 410), VORN_FIELD(PointInfo, setting4, 414),
                VORN_FIELD(PointInfo, unit, 416), VORN_FIELD(PointInfo, text1, 466),
                VORN_FIELD(PointInfo, text2, 666), VORN_FIELD(PointInfo, text3, 866),
                VORN_FIELD(PointInfo, text4, 1066), VORN_FIELD(PointInfo, number, 1266),
                VORN_FIELD(PointInfo, value, 1270), VORN_FIELD(PointInfo, time, 1278),
                VORN_FIELD(PointInfo, status, 1282)),
    VORN_RECORD(PointIndexEntry, 68,  //
                VORN_FIELD(PointIndexEntry, data, 0), VORN_FIELD(PointIndexEntry, index, 64)),
    VORN_RECORD(StringPointInfo, 1464,  //
                VORN_FIELD(StringPointInfo, name, 0), VORN_FIELD(StringPointInfo, description, 200),
                VORN_FIELD(StringPointInfo, setting, 400), VORN_FIELD(StringPointInfo, unit, 404),
                VORN_FIELD(StringPointInfo, text1, 454), VORN_FIELD(StringPointInfo, text2, 654),
                VORN_FIELD(StringPointInfo, text3, 854), VORN_FIELD(StringPointInfo, text4, 1054),
                VORN_FIELD(StringPointInfo, number, 1254), VORN_FIELD(StringPointInfo, value, 1258),
                VORN_FIELD(StringPointInfo, time, 1458), VORN_FIELD(StringPointInfo, status, 1462)),
    VORN_RECORD(ImagePointInfo, 11264,  //
                VORN_FIELD(ImagePointInfo, name, 0), VORN_FIELD(ImagePointInfo, description, 200),
                VORN_FIELD(ImagePointInfo, setting, 400), VORN_FIELD(ImagePointInfo, unit, 404),
                VORN_FIELD(ImagePointInfo, text1, 454), VORN_FIELD(ImagePointInfo, text2, 654),
                VORN_FIELD(ImagePointInfo, text3, 854), VORN_FIELD(ImagePointInfo, text4, 1054),
                VORN_FIELD(ImagePointInfo, number, 1254), VORN_FIELD(ImagePointInfo, value, 1258),
                VORN_FIELD(ImagePointInfo, time, 11258), VORN_FIELD(ImagePointInfo, status, 11262)),
    VORN_RECORD(ServiceInfo, 456,  //
                VORN_FIELD(ServiceInfo, name, 0), VORN_FIELD(ServiceInfo, description, 200),
                VORN_FIELD(ServiceInfo, short_text, 400), VORN_FIELD(ServiceInfo, setting1, 450),
                VORN_FIELD(ServiceInfo, setting2, 452)),
    VORN_RECORD(TypeInfo, 204,  //
                VORN_FIELD(TypeInfo, name, 0), VORN_FIELD(TypeInfo, number, 200)),
    VORN_RECORD(UserInfo, 800,  //
                VORN_FIELD(UserInfo, name, 0), VORN_FIELD(UserInfo, text1, 200),
                VORN_FIELD(UserInfo, text2, 400), VORN_FIELD(UserInfo, text3, 600)),
    VORN_RECORD(IdentityInfo, 400,  //
                VORN_FIELD(IdentityInfo, name, 0), VORN_FIELD(IdentityInfo, description, 200)),
    VORN_RECORD(PermissionInfo, 400,  //
                VORN_FIELD(PermissionInfo, name, 0), VORN_FIELD(PermissionInfo, description, 200)),
    VORN_RECORD(InstanceInfo, 808,  //
                VORN_FIELD(InstanceInfo, name, 0), VORN_FIELD(InstanceInfo, number1, 200),
                VORN_FIELD(InstanceInfo, number2, 204), VORN_FIELD(InstanceInfo, text1, 208),
                VORN_FIELD(InstanceInfo, text2, 408), VORN_FIELD(InstanceInfo, text3, 608)),
    VORN_RECORD(InstanceDesc, 800,  //
                VORN_FIELD(InstanceDesc, name, 0), VORN_FIELD(InstanceDesc, text1, 200),
                VORN_FIELD(InstanceDesc, text2, 400), VORN_FIELD(InstanceDesc, text3, 600)),
    VORN_RECORD(PointExtendPair, 12,  //
                VORN_FIELD(PointExtendPair, number, 0), VORN_FIELD(PointExtendPair, amount, 4)),
    VORN_RECORD(
        PointExtendData, 2084,  //
        VORN_FIELD(PointExtendData, pair1, 0), VORN_FIELD(PointExtendData, pair2, 12),
        VORN_FIELD(PointExtendData, pair3, 24), VORN_FIELD(PointExtendData, pair4, 36),
        VORN_FIELD(PointExtendData, pair5, 48), VORN_FIELD(PointExtendData, pair6, 60),
        VORN_FIELD(PointExtendData, pair6.amount, 64), VORN_FIELD(PointExtendData, text1, 72),
        VORN_FIELD(PointExtendData, text2, 272), VORN_FIELD(PointExtendData, text3, 472),
        VORN_FIELD(PointExtendData, text4, 672), VORN_FIELD(PointExtendData, text5, 872),
        VORN_FIELD(PointExtendData, text6, 1072), VORN_FIELD(PointExtendData, text7, 1272),
        VORN_FIELD(PointExtendData, text8, 1472), VORN_FIELD(PointExtendData, text9, 1672),
        VORN_FIELD(PointExtendData, text10, 1872), VORN_FIELD(PointExtendData, extra1, 2072),
        VORN_FIELD(PointExtendData, extra2, 2076), VORN_FIELD(PointExtendData, extra3, 2080)),
    VORN_RECORD(PointExtendBackUpData, 2088,  //
                VORN_FIELD(PointExtendBackUpData, back_up_number, 0),
                VORN_FIELD(PointExtendBackUpData, data, 4),
                VORN_FIELD(PointExtendBackUpData, data.extra3, 2084)),
    VORN_RECORD(HistoryPointInfoEx, 3368,  //
                VORN_FIELD(HistoryPointInfoEx, point, 0),
                VORN_FIELD(HistoryPointInfoEx, point.status, 1282),
                VORN_FIELD(HistoryPointInfoEx, extend, 1284),
                VORN_FIELD(HistoryPointInfoEx, extend.extra3, 3364)),
    VORN_RECORD(ValueReport, 104,  //
                VORN_FIELD(ValueReport, status_word, 2), VORN_FIELD(ValueReport, time, 4),
                VORN_FIELD(ValueReport, value_text, 40)),
};

#undef VORN_FIELD
#undef VORN_RECORD

// Each entry of kRecords becomes one instance of the case below.
class RecordLayoutTest : public testing::TestWithParam<RecordLayout> {};

// EXPECT rather than ASSERT, so a wrong size and every moved field of one record are all reported
// in a single run.
TEST_P(RecordLayoutTest, SizeAndFieldOffsets) {
  const RecordLayout& r = GetParam();
  // The message names the record, such as sizeof(PointInfo), since the bare numbers alone do not
  // say which record failed.
  EXPECT_EQ(r.size, r.expected_size) << "sizeof(" << r.record << ")";
  for (const FieldLayout& f : r.fields) {
    // Each field is compared on its own, so the message names the exact member that moved, such as
    // "PointInfo.unit moved".
    EXPECT_EQ(f.offset, f.expected) << r.record << "." << f.field << " moved";
  }
}

// The name generator makes each case read
// PublicHeader/RecordLayoutTest.SizeAndFieldOffsets/NumericValue. gtest requires these names to be
// unique identifiers; each record is a C type name and appears once in kRecords.
INSTANTIATE_TEST_SUITE_P(PublicHeader, RecordLayoutTest, testing::ValuesIn(kRecords),
                         [](const testing::TestParamInfo<RecordLayout>& param_info) {
                           // The record name is copied into a std::string because gtest expects
                           // the generator to return one.
                           return std::string(param_info.param.record);
                         });

// Result codes are part of the interface as numbers: hosts compare with the
// literal values as often as with the names.
TEST(ResultCodes, KeepTheirValues) {
  // The name is used for the message, `value` is what the header's macro compiles to, and
  // `expected` is the literal hosts compare against.
  struct Code {
    const char* name;
    int32_t value;
    int32_t expected;
  };
  // Three ranges are pinned: the library's own codes from -1001 to -1010, the Basic Data codes
  // (negative, below -1000 in magnitude), and the two positive Snappy codes. A change in any of
  // them changes what hosts see.
  const Code codes[] = {
      {"VORN_OK", VORN_OK, 0},
      {"VORN_E_NOT_STARTED", VORN_E_NOT_STARTED, -1001},
      {"VORN_E_TRANSPORT", VORN_E_TRANSPORT, -1002},
      {"VORN_E_NO_CONNECTION", VORN_E_NO_CONNECTION, -1003},
      {"VORN_E_CAPACITY", VORN_E_CAPACITY, -1004},
      {"VORN_E_KEY", VORN_E_KEY, -1005},
      {"VORN_E_TIME_RANGE", VORN_E_TIME_RANGE, -1006},
      {"VORN_E_INVALID_ARGUMENT", VORN_E_INVALID_ARGUMENT, -1007},
      {"VORN_E_BAD_REPLY", VORN_E_BAD_REPLY, -1008},
      {"VORN_E_INTERNAL", VORN_E_INTERNAL, -1009},
      {"VORN_E_NOT_KEPT", VORN_E_NOT_KEPT, -1010},
      {"VORN_E_BD_NO_INPUT", VORN_E_BD_NO_INPUT, -1},
      {"VORN_E_BD_TREE_OVERFLOW", VORN_E_BD_TREE_OVERFLOW, -101},
      {"VORN_E_BD_SHORT_PLAIN", VORN_E_BD_SHORT_PLAIN, -202},
      {"VORN_E_BD_TOO_LARGE", VORN_E_BD_TOO_LARGE, -203},
      {"VORN_E_BD_COUNT_MISMATCH", VORN_E_BD_COUNT_MISMATCH, -301},
      {"VORN_E_BD_BAD_VERSION", VORN_E_BD_BAD_VERSION, -302},
      {"VORN_E_SNAPPY_INVALID_INPUT", VORN_E_SNAPPY_INVALID_INPUT, 1},
      {"VORN_E_SNAPPY_BUFFER_TOO_SMALL", VORN_E_SNAPPY_BUFFER_TOO_SMALL, 2},
  };
  // One EXPECT per code, so every changed value is reported with its name rather than stopping at
  // the first.
  for (const Code& c : codes) EXPECT_EQ(c.value, c.expected) << c.name;
}

}  // namespace
