/*
 * Tests ParseSeed, which reads CSV lines of name,time,value[,status] into numeric and string
 * lists, and ApplySeed, which loads those lists into a Store. The first test covers the accepted
 * line forms and the order the store keeps. The second checks that each refused line gives an
 * error that starts with its line number.
 */
#include "devserver/seed_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vorn::dev {
namespace {

TEST(SeedFileTest, ReadsNumbersStringsTimesAndStatuses) {
  // The header, the comment and the blank line are skipped, and a CRLF ending is accepted. The ISO
  // times 00:01:40Z and 00:02:00 (no Z) read as 100 and 120 seconds. A doubled quote inside a
  // quoted field stands for one quote.
  std::istringstream in(
      "name,time,value,status\n"
      "# comment\n"
      "\n"
      "T1,100,1.5\n"
      "T1,50,-2e3,192\r\n"
      "S1,1970-01-01T00:01:40Z,running\n"
      "S1,1970-01-01T00:02:00,\"12\",3\n"
      "S2,7,\"a \"\"quoted\"\", text\"\n");
  SeedValues seed;
  std::string error;
  ASSERT_TRUE(ParseSeed(in, &seed, &error)) << error;
  // Only the two T1 rows hold plain decimals; "running", the quoted "12" and the quoted text
  // become strings. numeric[1] is the second T1 row: -2e3 gives -2000, with status 192.
  ASSERT_EQ(seed.numeric.size(), 2u);
  EXPECT_EQ(seed.numeric[1].first, "T1");
  EXPECT_EQ(seed.numeric[1].second.time, 50u);
  EXPECT_EQ(seed.numeric[1].second.value, -2000.0);
  EXPECT_EQ(seed.numeric[1].second.status, 192);
  ASSERT_EQ(seed.strings.size(), 3u);
  EXPECT_EQ(seed.strings[0].second.time, 100u);
  EXPECT_EQ(seed.strings[0].second.value, "running");
  EXPECT_EQ(seed.strings[1].second.time, 120u);
  EXPECT_EQ(seed.strings[1].second.value, "12");  // quoted: a string, not a number
  EXPECT_EQ(seed.strings[1].second.status, 3);
  EXPECT_EQ(seed.strings[2].second.value, "a \"quoted\", text");

  Store store;
  // T1 arrived at 100, then at 50, yet its history is sorted and current is the latest time. S1's
  // current is "12" because 120 is later than 100. Five rows went in, and arrivals reads 5.
  ApplySeed(store, seed);
  store.Locked([](StoreData& d) {
    const NumericPoint& t1 = d.points.at("T1");
    ASSERT_EQ(t1.history.size(), 2u);
    EXPECT_EQ(t1.history[0].time, 50u);  // history in time order
    EXPECT_EQ(t1.current.time, 100u);    // the latest is current
    EXPECT_EQ(d.string_points.at("S1").current.value, "12");
    EXPECT_EQ(d.arrivals, 5u);
  });
}

TEST(SeedFileTest, RefusesBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each expected error is a prefix of the real message: rfind with position 0 can only match at
  // the start.
  const Case cases[] = {
      {"T,1\n", "line 1: expected name,time,value[,status]"},
      {"T,1,2,3,4\n", "line 1: expected"},
      {",1,2\n", "line 1: a point name has 1 to 199 bytes"},
      {"T,x,2\n", "line 1: bad time: x"},
      {"T,-1,2\n", "line 1: bad time"},
      {"T,4294967296,2\n", "line 1: bad time"},
      {"T,1970-01-01T00:00:00+01,2\n", "line 1: bad time"},
      {"T,1,2,65536\n", "line 1: bad status"},
      {"T,1,\"open\n", "line 1: unclosed quote"},
      {"T,1,\"a\"b\n", "line 1: unclosed quote or text after"},
      {"# c\nT,1,2\nT,1,2,z\n", "line 3: bad status"},
      {"name,time,value\nname,1,2,x\n", "line 2: bad status"},  // only a first line is a header
      // Meant as numbers, not plain decimal ones: no silent string point.
      {"T,1,1e999\n", "line 1: not a plain decimal number: \"1e999\""},
      {"T,1,0x10\n", "line 1: not a plain decimal number"},
      {"T,1, 5\n", "line 1: not a plain decimal number"},
      {"T,1,-inf\n", "line 1: not a plain decimal number"},
      {"T,1,nan\n", "line 1: not a plain decimal number"},
      {"T,1,2\nT,2,1.5.2\n", "line 2: not a plain decimal number"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    SeedValues seed;
    std::string error;
    EXPECT_FALSE(ParseSeed(in, &seed, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
  // 200 bytes is one past the 199-byte limit for names and for string values. The same error
  // string is reused, so only the second message is compared.
  std::istringstream long_name(std::string(200, 'n') + ",1,2\n");
  std::istringstream long_text("S,1," + std::string(200, 's') + "\n");
  SeedValues seed;
  std::string error;
  EXPECT_FALSE(ParseSeed(long_name, &seed, &error));
  EXPECT_FALSE(ParseSeed(long_text, &seed, &error));
  EXPECT_EQ(error, "line 1: a string value has at most 199 bytes");
}

}  // namespace
}  // namespace vorn::dev
