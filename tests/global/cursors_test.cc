// History cursors and the single-call history helpers of the global
// connection, against a devserver answering from scripted history.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "VornProxyApi.h"
#include "support/global_fixture.h"

namespace vorn::testing {
namespace {

// Starts a devserver whose handlers answer from history_, then connects the global API through
// dir_. It scripts G.T at 1000, 1030 and 1060 with values 5, 9 and 1 and statuses 1, 2 and 3.
// Members are destroyed in reverse order, so server_ goes before the script its handlers were
// installed from.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartDevServerWith([&](dev::HandlerTable& t) { history_.Install(t); });
    ASSERT_TRUE(server_);
    ASSERT_TRUE(ConnectGlobal(dir_, server_->port()));
    history_.Add("G.T", {1000, 5.0, 1});
    history_.Add("G.T", {1030, 9.0, 2});
    history_.Add("G.T", {1060, 1.0, 3});
  }

  // The number of queries the server recorded, used to show that refused calls sent nothing.
  uint32_t Queries() const { return static_cast<uint32_t>(history_.Queries().size()); }

  ConfigDir dir_;
  HistoryScript history_;
  std::unique_ptr<dev::DevServer> server_;
};

// One cursor read. The -1 value and 0xFFFF time and status let a test see which fields a call
// wrote.
struct Next {
  int rc;
  double value;
  uint32_t time;
  uint16_t status;
};

// GetNextHistUTC reports no status, so n.status stays 0xFFFF.
Next NextOf(uint32_t handle) {
  Next n{0, -1, 0xFFFF, 0xFFFF};
  n.rc = GetNextHistUTC(handle, &n.value, &n.time);
  return n;
}

Next DelphiNextOf(uint32_t handle) {
  Next n{0, -1, 0xFFFF, 0xFFFF};
  n.rc = DelphiGetNextHistUTC(handle, &n.value, &n.time, &n.status);
  return n;
}

// The first cursor of a fresh connection gets handle 1. After the third record GetNextHistUTC
// returns -1 at once, not 10, and the cursor is gone for the Delphi read as well.
TEST_F(CursorTest, GetNextHistUTCEndsWithTheLastRecord) {
  uint32_t handle = 0;
  ASSERT_EQ(GetHist("N.G.T", 1000, 1100, 0, 0, &handle), 0);
  EXPECT_EQ(handle, 1u);
  const double values[] = {5.0, 9.0, 1.0};
  const uint32_t times[] = {1000, 1030, 1060};
  for (int i = 0; i < 3; ++i) {
    Next n = NextOf(handle);
    EXPECT_EQ(n.rc, 0);
    EXPECT_EQ(n.value, values[i]);
    EXPECT_EQ(n.time, times[i]);
  }
  EXPECT_EQ(NextOf(handle).rc, -1);
  EXPECT_EQ(DelphiNextOf(handle).rc, -1);
  // Mode 0 over a range: a raw query of the resolved name.
  ASSERT_EQ(history_.Queries().size(), 1u);
  // GetHist sends the resolved name: G.T for N.G.T.
  EXPECT_EQ(history_.Queries()[0].command, static_cast<uint8_t>(Cmd::kGetHistRaw));
  EXPECT_EQ(history_.Queries()[0].name, "G.T");
}

// DelphiGetHist takes the name as given. The first read past the last record returns 10, and the
// next returns -1.
TEST_F(CursorTest, DelphiGetNextHistUTCEndsOnTheCallAfterTheLastRecord) {
  uint32_t handle = 0;
  ASSERT_EQ(DelphiGetHist("G.T", 1000, 1100, 0, 0, &handle), 0);
  const uint16_t statuses[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    Next n = DelphiNextOf(handle);
    EXPECT_EQ(n.rc, 0);
    EXPECT_EQ(n.status, statuses[i]);
  }
  EXPECT_EQ(DelphiNextOf(handle).rc, 10);
  EXPECT_EQ(DelphiNextOf(handle).rc, -1);
}

// Nothing lies in 2000..2100. GetHist and GetHistVal hand out consecutive handles, and the first
// read of each returns 10 without writing any output.
TEST_F(CursorTest, EmptyResultsEndAtTheFirstRead) {
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_EQ(GetHist("N.G.T", 2000, 2100, 0, 0, &first), 0);
  ASSERT_EQ(GetHistVal(0, "G.T", 2000, 2100, 0, 0, &second), 0);
  EXPECT_EQ(second, first + 1);
  Next n = NextOf(first);
  EXPECT_EQ(n.rc, 10);
  EXPECT_EQ(n.time, 0xFFFFu);  // nothing delivered
  EXPECT_EQ(NextOf(first).rc, -1);
  EXPECT_EQ(DelphiNextOf(second).rc, 10);
  EXPECT_EQ(DelphiNextOf(second).rc, -1);
}

// The average is time-weighted: (5·30 + 9·30 + 1·40) / 100 = 4.6, stamped at the interval start.
// The minimum and maximum carry the time of the record they came from.
TEST_F(CursorTest, StatisticModesDeliverAverageMinimumAndMaximum) {
  // One interval [1000, 1100): 5 from 1000, 9 from 1030, 1 from 1060.
  struct Case {
    uint32_t mode;
    double value;
    uint32_t time;
  };
  const Case cases[] = {{1, 4.6, 1000}, {3, 1.0, 1060}, {4, 9.0, 1030}};
  for (const Case& c : cases) {
    uint32_t handle = 0;
    // An end of 1099 with interval 100 yields exactly one interval.
    ASSERT_EQ(GetHist("N.G.T", 1000, 1099, 100, c.mode, &handle), 0);
    Next n = NextOf(handle);
    EXPECT_EQ(n.rc, 0) << c.mode;
    EXPECT_DOUBLE_EQ(n.value, c.value) << c.mode;
    EXPECT_EQ(n.time, c.time) << c.mode;
    EXPECT_EQ(NextOf(handle).rc, -1) << c.mode;
  }
  for (const auto& q : history_.Queries()) {
    EXPECT_EQ(q.command, static_cast<uint8_t>(Cmd::kGetHistRaw));  // statistics are the client's
  }
}

// Mode 2 with interval 20 over 1000..1060 samples at 1000, 1020, 1040 and 1060. Only 1000 and 1060
// match a record time, since 1030 falls between samples. Each loop stops at the first non-zero
// return.
TEST_F(CursorTest, SnapshotModes) {
  // Mode 0 with start equal to end: a snapshot with interval 1.
  uint32_t handle = 0;
  ASSERT_EQ(GetHist("N.G.T", 1030, 1030, 0, 0, &handle), 0);
  Next n = NextOf(handle);
  EXPECT_EQ(n.rc, 0);
  EXPECT_EQ(n.value, 9.0);
  EXPECT_EQ(n.time, 1030u);
  auto q = history_.Queries().back();
  EXPECT_EQ(q.command, static_cast<uint8_t>(Cmd::kGetHistSnap));
  EXPECT_EQ(q.interval, 1);

  // Mode 2: GetHist fills every sample time; DelphiGetHist reports only the
  // values stamped exactly on one.
  ASSERT_EQ(GetHist("N.G.T", 1000, 1060, 20, 2, &handle), 0);
  std::vector<uint32_t> filled;
  for (Next m = NextOf(handle); m.rc == 0; m = NextOf(handle)) filled.push_back(m.time);
  EXPECT_EQ(filled, (std::vector<uint32_t>{1000, 1020, 1040, 1060}));
  ASSERT_EQ(DelphiGetHist("G.T", 1000, 1060, 20, 2, &handle), 0);
  std::vector<uint32_t> exact;
  for (Next m = DelphiNextOf(handle); m.rc == 0; m = DelphiNextOf(handle)) exact.push_back(m.time);
  EXPECT_EQ(exact, (std::vector<uint32_t>{1000, 1060}));
  EXPECT_EQ(history_.Queries().back().interval, 20);
}

// Unknown modes give -3, and so do image modes 1 and 4. Interval 0 outside mode 0, a negative
// interval and a range reversed by 100 give VORN_E_INVALID_ARGUMENT without a query. The handle
// stays 77 throughout.
TEST_F(CursorTest, RefusedModesAndArgumentsSendNothing) {
  uint32_t handle = 77;
  EXPECT_EQ(GetHist("N.G.T", 1000, 1100, 0, 5, &handle), -3);
  EXPECT_EQ(DelphiGetHist("G.T", 1000, 1100, 0, 99, &handle), -3);
  EXPECT_EQ(DelphiGetImageHist("G.I", 1000, 1100, 10, 1, &handle), -3);
  EXPECT_EQ(DelphiGetImageHist("G.I", 1000, 1100, 10, 4, &handle), -3);
  // Interval 0 outside mode 0, and ranges that allow no record.
  EXPECT_EQ(GetHist("N.G.T", 1000, 1100, 0, 1, &handle), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetHist("N.G.T", 1000, 1100, 0, 2, &handle), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(DelphiGetImageHist("G.I", 1000, 1100, 0, 2, &handle), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetHist("N.G.T", 1100, 1000, 0, 0, &handle), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetHist("N.G.T", 1000, 2000, -10, 1, &handle), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(handle, 77u);
  EXPECT_EQ(Queries(), 0u);
  // A small reversed range still reaches the query, which refuses it.
  EXPECT_EQ(GetHist("N.G.T", 1050, 1000, 0, 0, &handle), VORN_E_TIME_RANGE);
  EXPECT_EQ(handle, 77u);
}

// The query's failure status is returned as is. The next successful opening still gets handle 1,
// so the failed one used up no number.
TEST_F(CursorTest, QueryFailureMakesNoCursor) {
  history_.FailWith(-42);
  uint32_t handle = 77;
  EXPECT_EQ(GetHist("N.G.T", 1000, 1100, 0, 0, &handle), -42);
  EXPECT_EQ(handle, 77u);
  history_.FailWith(0);
  ASSERT_EQ(GetHist("N.G.T", 1000, 1100, 0, 0, &handle), 0);
  EXPECT_EQ(handle, 1u);  // the failed opening used no handle
}

TEST_F(CursorTest, MemoryGrowsWithTheRecordsDelivered) {
  // Mode 0 over almost 2^31 seconds allows as many records; reserving them
  // up front would take some 30 GB.
  uint32_t handle = 0;
  // 0x7FFFFF00 is 2147483392 seconds. By the (end - start) + 100 capacity rule that allows about
  // as many records, yet only the three scripted ones are delivered.
  ASSERT_EQ(GetHist("N.G.T", 0, 0x7FFFFF00u, 0, 0, &handle), 0);
  int delivered = 0;
  while (NextOf(handle).rc == 0) ++delivered;
  EXPECT_EQ(delivered, 3);
  // A one-day image cursor likewise.
  history_.AddImage("G.I", 1000, 0x5A, 4);
  ASSERT_EQ(DelphiGetImageHist("G.I", 0, 86400, 0, 0, &handle), 0);
  // One sentinel byte past VORN_IMAGE_SIZE shows that the read writes exactly one image.
  std::vector<uint8_t> data(VORN_IMAGE_SIZE + 1, 0xEE);
  uint32_t time = 0;
  uint16_t status = 0;
  EXPECT_EQ(DelphiGetNextImageHistUTC(handle, data.data(), &time, &status), 0);
  EXPECT_EQ(time, 1000u);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(data[0], 0x5A);
  EXPECT_EQ(data[VORN_IMAGE_SIZE - 1], 0x5A);
  EXPECT_EQ(data[VORN_IMAGE_SIZE], 0xEE);
  EXPECT_EQ(DelphiGetNextImageHistUTC(handle, data.data(), &time, &status), 10);
  EXPECT_EQ(DelphiGetNextImageHistUTC(handle, data.data(), &time, &status), -1);
}

TEST_F(CursorTest, CapacityStillLimitsTheResult) {
  // Mode 0 from 2000 to 2001 holds (2001 - 2000) + 100 = 101 records; the
  // server sends 150, so the query fails with -1004 and no cursor is made.
  for (uint32_t i = 0; i < 150; ++i) history_.Add("G.T", {2000, static_cast<double>(i), 0});
  uint32_t handle = 77;
  // The capacity refusal leaves the handle unchanged.
  EXPECT_EQ(GetHist("N.G.T", 2000, 2001, 0, 0, &handle), VORN_E_CAPACITY);
  EXPECT_EQ(handle, 77u);
  // (2050 - 2000) + 100 = 150 records hold them all.
  ASSERT_EQ(GetHist("N.G.T", 2000, 2050, 0, 0, &handle), 0);
  int delivered = 0;
  while (NextOf(handle).rc == 0) ++delivered;
  EXPECT_EQ(delivered, 150);
}

// Handles count up across numeric and image cursors alike. An image opening sends GetImageHist.
// Reading a cursor of the other kind returns -1.
TEST_F(CursorTest, ImageCursorReadsImageHistory) {
  history_.AddImage("G.I", 1000, 0x11, 1);
  history_.AddImage("G.I", 1010, 0x22, 2);
  uint32_t numeric = 0;
  uint32_t image = 0;
  ASSERT_EQ(GetHist("N.G.T", 1000, 1100, 0, 0, &numeric), 0);
  ASSERT_EQ(DelphiGetImageHist("G.I", 1000, 1100, 0, 0, &image), 0);
  EXPECT_EQ(image, numeric + 1);  // handles are shared by both kinds
  EXPECT_EQ(history_.Queries().back().command, static_cast<uint8_t>(Cmd::kGetImageHist));
  std::vector<uint8_t> data(VORN_IMAGE_SIZE);
  uint32_t time = 0;
  uint16_t status = 0;
  EXPECT_EQ(DelphiGetNextImageHistUTC(image, data.data(), &time, &status), 0);
  EXPECT_EQ(data[5], 0x11);
  EXPECT_EQ(DelphiGetNextImageHistUTC(image, data.data(), &time, &status), 0);
  EXPECT_EQ(data[5], 0x22);
  EXPECT_EQ(status, 2);
  // A numeric handle is no image cursor and the other way round.
  EXPECT_EQ(DelphiGetNextImageHistUTC(numeric, data.data(), &time, &status), -1);
  EXPECT_EQ(NextOf(image).rc, -1);
}

// Only GetHist resolves the name, turning N.G.AI1 into G_AI1; GetHistVal and DelphiGetHist send it
// unchanged. "N.G." returns -1. A 200-character name gives VORN_E_INVALID_ARGUMENT.
TEST_F(CursorTest, NamesTakenByEachOpener) {
  uint32_t handle = 0;
  ASSERT_EQ(GetHist("N.G.AI1", 1000, 1100, 0, 0, &handle), 0);
  ASSERT_EQ(GetHistVal(12345, "N.G.AI1", 1000, 1100, 0, 0, &handle), 0);
  ASSERT_EQ(DelphiGetHist("N.G.AI1", 1000, 1100, 0, 0, &handle), 0);
  auto queries = history_.Queries();
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[0].name, "G_AI1");    // resolved
  EXPECT_EQ(queries[1].name, "N.G.AI1");  // unchanged
  EXPECT_EQ(queries[2].name, "N.G.AI1");
  EXPECT_EQ(GetHist("N.G.", 1000, 1100, 0, 0, &handle), -1);
  EXPECT_EQ(GetHist(("N.G." + std::string(196, 't')).c_str(), 1000, 1100, 0, 0, &handle),
            VORN_E_INVALID_ARGUMENT);
}

// Handles 0 and 5 were never opened, so every read returns -1.
TEST_F(CursorTest, HandlesThatNameNoCursor) {
  EXPECT_EQ(NextOf(0).rc, -1);
  EXPECT_EQ(DelphiNextOf(5).rc, -1);
  std::vector<uint8_t> data(VORN_IMAGE_SIZE);
  uint32_t time = 0;
  uint16_t status = 0;
  EXPECT_EQ(DelphiGetNextImageHistUTC(5, data.data(), &time, &status), -1);
}

// An opening once held the cursor lock for its whole query, so one slow
// server held up the reads of every other cursor.
TEST_F(CursorTest, AnOpeningWaitingForItsQueryHoldsUpNoOtherCursor) {
  uint32_t first = 0;
  ASSERT_EQ(GetHist("N.G.T", 1000, 1100, 0, 0, &first), 0);
  // The test waits until the server has counted the stalled request, so the second opening is
  // surely inside its query. The stall is released before the check, so the opening can finish
  // even if the read never did.
  const uint64_t before = server_->counters().packets_received;
  server_->StallNextUntilReleased();
  auto opening = std::async(std::launch::async, [] {
    uint32_t handle = 0;
    return std::make_pair(DelphiGetHist("G.T", 1000, 1100, 0, 0, &handle), handle);
  });
  ASSERT_TRUE(server_->WaitForCounters(
      [&](const dev::CounterSnapshot& c) { return c.packets_received > before; }));

  // The query is held by the server; reading the first cursor goes on.
  auto read = std::async(std::launch::async, [&] { return NextOf(first); });
  const bool read_done = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  server_->ReleaseStall();
  EXPECT_TRUE(read_done);
  EXPECT_EQ(read.get().value, 5.0);
  const auto [rc, handle] = opening.get();
  EXPECT_EQ(rc, 0);
  // The stalled opening still receives handle 2, and its cursor delivers from the start of the
  // range.
  EXPECT_EQ(handle, 2u);
  EXPECT_EQ(DelphiNextOf(handle).value, 5.0);
}

// All three names go to the server in one matrix query at time 1040, with resolved names and an
// empty name for "bad". G.T gives the 1030 record (9, status 2), G_AI1 gives the 900 record, and
// "bad" reads 0.
TEST_F(CursorTest, GetHistValueAllListReadsOneMatrix) {
  history_.Add("G_AI1", {900, 7.0, 5});
  const char* names[] = {"N.G.T", "N.G.AI1", "bad"};
  uint32_t time = 1040;
  double values[3] = {-1, -1, -1};
  uint16_t statuses[3] = {9, 9, 9};
  ASSERT_EQ(GetHistValueAllList(3, names, &time, values, statuses), 0);
  EXPECT_EQ(values[0], 9.0);
  EXPECT_EQ(statuses[0], 2);
  EXPECT_EQ(values[1], 7.0);
  EXPECT_EQ(statuses[1], 5);
  EXPECT_EQ(values[2], 0.0);
  auto matrices = history_.Matrices();
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0].first, 1040);
  EXPECT_EQ(matrices[0].second, (std::vector<std::string>{"G.T", "G_AI1", ""}));

  // On failure the server's status is returned, and the output arrays keep their earlier contents.
  history_.FailWith(-9);
  EXPECT_EQ(GetHistValueAllList(3, names, &time, values, statuses), -9);
  EXPECT_EQ(values[0], 9.0);  // untouched on failure
}

TEST_F(CursorTest, HistUpdateInsertValuesConvertsTheTexts) {
  const uint32_t times[] = {10, 20};
  const uint16_t statuses[] = {1, 2};
  const char* values[] = {"12.5abc", "-3e2"};
  // Each text converts from its leading number: "12.5abc" gives 12.5 and "-3e2" gives -300. The
  // name is resolved to G_AI1.
  ASSERT_EQ(HistUpdateInsertValues(999, "N.G.AI1", 2, times, statuses, values), 0);
  auto updates = history_.Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].first, "G_AI1");
  ASSERT_EQ(updates[0].second.size(), 2u);
  // The unary + hands EXPECT_EQ, which takes references, a copied value of each field.
  EXPECT_EQ(+updates[0].second[0].time, 10u);
  EXPECT_EQ(+updates[0].second[0].value, 12.5);
  EXPECT_EQ(+updates[0].second[0].status, 1);
  EXPECT_EQ(+updates[0].second[1].value, -300.0);
  EXPECT_EQ(HistUpdateInsertValues(0, "N.G.", 2, times, statuses, values), -1);
  history_.FailWith(-9);
  EXPECT_EQ(HistUpdateInsertValues(0, "N.G.T", 2, times, statuses, values), -9);
}

// Without ConnectGlobal every call returns -1, except GetHistValueAllList with zero names, which
// returns 0. Anything printed to stdout is captured and dropped.
TEST(CursorWithoutConnectionTest, FunctionsReturnMinusOneAndAnEmptyMatrixZero) {
  ConfigDir dir;
  ::testing::internal::CaptureStdout();
  uint32_t handle = 0;
  EXPECT_EQ(GetHist("N.G.T", 0, 10, 0, 0, &handle), -1);
  EXPECT_EQ(GetHistVal(0, "G.T", 0, 10, 0, 0, &handle), -1);
  EXPECT_EQ(DelphiGetHist("G.T", 0, 10, 0, 0, &handle), -1);
  EXPECT_EQ(DelphiGetImageHist("G.T", 0, 10, 0, 0, &handle), -1);
  uint32_t time = 0;
  EXPECT_EQ(GetHistValueAllList(0, nullptr, &time, nullptr, nullptr), 0);
  const char* names[] = {"N.G.T"};
  double value = 0;
  uint16_t status = 0;
  EXPECT_EQ(GetHistValueAllList(1, names, &time, &value, &status), -1);
  EXPECT_EQ(DelphiAddRec("G.T", 1, 0, 0, 1.0), -1);
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace vorn::testing
