// Time texts of QueryData and SumData, read as local time under fixed zones.
#include "global/time_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system.h"
#include "support/os.h"

namespace vorn::global {
namespace {

// Sets the process's time zone for one test.
class ZoneTest : public ::testing::Test {
 protected:
  void UseZone(const char* tz) {
    vorn::testing::SetEnv("TZ", tz);
    vorn::testing::ReloadTimeZone();
  }
  void SetUp() override { UseZone("EST5"); }  // UTC-5, no daylight saving
  void TearDown() override {
    vorn::testing::UnsetEnv("TZ");
    vorn::testing::ReloadTimeZone();
  }
};

// Seconds since 1970 of a UTC date and time.
int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  using namespace std::chrono;
  const sys_days date =
      year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day));
  return duration_cast<seconds>(date.time_since_epoch()).count() + hour * 3600 + minute * 60 +
         second;
}

constexpr int64_t kEst = 5 * 3600;  // local EST5 time plus this is UTC

TEST_F(ZoneTest, DatesAndTimesReadAsLocalTime) {
  struct Case {
    const char* text;
    int64_t expected;
  };
  const Case cases[] = {
      {"12/25/2020", Utc(2020, 12, 25) + kEst},
      {"12-25-20 8:05:09", Utc(2020, 12, 25, 8, 5, 9) + kEst},
      {"1/2/2021 10:30", Utc(2021, 1, 2, 10, 30) + kEst},
      {"12/25/2020 7", Utc(2020, 12, 25, 7) + kEst},
      {"12/25/2020 10:30:45 PM", Utc(2020, 12, 25, 22, 30, 45) + kEst},
      {"12/25/2020 12:00:00 PM", Utc(2020, 12, 25, 12) + kEst},
      {"12/25/2020 12:10:00 AM", Utc(2020, 12, 25, 0, 10) + kEst},
      {" 12 / 25 / 2020", 0},                      // the year token before the blank is empty
      {"12/ 25 /2020", Utc(2020, 12, 25) + kEst},  // tokens are trimmed
      {"2/31/2021", Utc(2021, 3, 3) + kEst},       // the day is carried into March
      {"1/1/70", Utc(1970, 1, 1) + kEst},
      {"1/1/69", Utc(2069, 1, 1) + kEst},
      {"1/1/5", Utc(2005, 1, 1) + kEst},
      {"1/1/1970", Utc(1970, 1, 1) + kEst},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTimeText(c.text), c.expected) << c.text;
}

TEST_F(ZoneTest, RefusedTextsGiveZero) {
  const char* refused[] = {
      "",
      "2020-12-25",              // the first field has four characters
      "10:30 PM",                // a suffix is read only after seconds
      "10:30:45PM",              // the suffix needs a blank before it
      "1030",                    // neither date nor colon
      "13/01/2020",              // month 13
      "12/25/202",               // a three-digit year
      "12/32/2020",              // day 32
      "0/10/2020",               // month 0
      "12/25/2020 24:00",        // hour 24
      "12/25/2020 10:60",        // minute 60
      "12/25/2020 10:30:60",     // second 60
      "12/25/2020 13:00:00 PM",  // 25 o'clock
      "123:00",                  // three-digit hour
      "12//2020",                // empty day
      "1/1/1969",                // four-digit years before 1970 are refused
      "1/1/1000",                // (1000 would otherwise count as the year 2900)
      "1/1/0050",
  };
  for (const char* text : refused) EXPECT_EQ(ParseTimeText(text), 0) << text;
  EXPECT_EQ(ParseTimeText(nullptr), 0);
}

TEST_F(ZoneTest, TimeAloneIsToday) {
  const std::time_t now = std::time(nullptr);
  const std::tm today = platform::LocalTime(now);
  struct Case {
    const char* text;
    int hour, minute, second;
  };
  const Case cases[] = {
      {"10:30", 10, 30, 0},
      {"12:05:00 am", 0, 5, 0},
      {"1:02:03 pm", 13, 2, 3},
      {"7:", 7, 0, 0},
  };
  for (const Case& c : cases) {
    std::tm expected = today;
    expected.tm_hour = c.hour;
    expected.tm_min = c.minute;
    expected.tm_sec = c.second;
    expected.tm_isdst = -1;
    EXPECT_EQ(ParseTimeText(c.text), static_cast<int64_t>(std::mktime(&expected))) << c.text;
  }
}

TEST_F(ZoneTest, OnlyTheFirst99CharactersAreRead) {
  std::string text = "12/25/2020 10:30:45";
  EXPECT_NE(ParseTimeText(text.c_str()), 0);
  // Blanks pushed past the 99th character take the suffix with them.
  std::string padded = "12/25/2020 10:30:45" + std::string(80, ' ') + "PM";
  EXPECT_EQ(ParseTimeText(padded.c_str()), Utc(2020, 12, 25, 10, 30, 45) + kEst);
}

TEST_F(ZoneTest, DaylightSavingFollowsTheLocalZone) {
  // Central Europe: clocks go from 02:00 CET to 03:00 CEST on 2021-03-28.
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // On 2021-03-20 (after the United States' change, before Europe's) 12:00
  // UTC is 13:00 CET; a C runtime that reads no daylight rules from TZ
  // applies its own and says 14:00.
  if (platform::LocalTime(Utc(2021, 3, 20, 12)).tm_hour != 13) {
    GTEST_SKIP() << "the C runtime ignores the daylight-saving rules in TZ";
  }
  EXPECT_EQ(ParseTimeText("3/28/2021 1:30"), Utc(2021, 3, 28, 0, 30));
  EXPECT_EQ(ParseTimeText("3/28/2021 3:30"), Utc(2021, 3, 28, 1, 30));
  EXPECT_EQ(ParseTimeText("7/1/2021"), Utc(2021, 6, 30, 22));
  EXPECT_EQ(ParseTimeText("12/1/2021"), Utc(2021, 11, 30, 23));
}

TEST(NextTimeTokenTest, CutsTrimsAndKeepsTheRest) {
  std::string text = " 12 \t/25/2020";
  EXPECT_EQ(NextTimeToken(&text, '/'), "12");
  EXPECT_EQ(text, "25/2020");

  text = "1234567890123:rest";
  EXPECT_EQ(NextTimeToken(&text, ':'), "123456789");
  EXPECT_EQ(text, "rest");

  text = "no separator";
  EXPECT_EQ(NextTimeToken(&text, ':'), "");
  EXPECT_EQ(text, "");

  text = ":after";
  EXPECT_EQ(NextTimeToken(&text, ':'), "");
  EXPECT_EQ(text, "after");
}

}  // namespace
}  // namespace vorn::global
