// Value writes end to end: the library writes to a devserver, and the
// devserver's point store shows what arrived. Also the devserver's own
// choices: points created by their first value, updates replacing values of
// the same time, deletion ranges, malformed bodies stored not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/status.h"
#include "support/dev_fixture.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

class ValueStoreTest : public ::testing::Test {
 protected:
  // SetUp starts the devserver before connecting, because the connection needs its port. A failed
  // ASSERT here ends the test before its body runs, so no test ever writes through a key that
  // failed to connect.
  void SetUp() override {
    server_ = StartDevServer();
    ASSERT_NE(server_, nullptr);
    ASSERT_EQ(InitCommunicationKey(&key_, 0, "", 0), VORN_OK);
    ASSERT_EQ(ConnectToServer(key_, "127.0.0.1", server_->port()), VORN_OK);
  }
  void TearDown() override { DisposeKey(key_); }

  // Streamed writes have no answer: a request behind them is answered only
  // once they have been handled.
  void Sync() {
    // The 64 entries only give PerformanceCheck room for its answer and are thrown away. The call
    // matters because its reply cannot come back before every streamed write sent ahead of it on
    // the same key has been handled.
    PerformanceInfo info[64];
    int32_t count = 0;
    ASSERT_EQ(PerformanceCheck(key_, info, 64, &count), VORN_OK);
  }
  // Store hands f to the server store's Locked and returns what Locked returns. The tests read the
  // store only through it, never directly.
  template <class F>
  auto Store(F&& f) {
    return server_->store().Locked(std::forward<F>(f));
  }

  std::unique_ptr<dev::DevServer> server_;
  uint32_t key_ = 0;
};

// Times and Values reduce a history to one field, so a whole history can be compared in a single
// EXPECT_EQ with a readable diff.
std::vector<uint32_t> Times(const std::vector<dev::ValueRecord>& h) {
  std::vector<uint32_t> t;
  for (const auto& r : h) t.push_back(r.time);
  return t;
}
std::vector<double> Values(const std::vector<dev::ValueRecord>& h) {
  std::vector<double> v;
  for (const auto& r : h) v.push_back(r.value);
  return v;
}

// Trace for point a: the single writes at 100, 300 and 200 land sorted as 100, 200, 300. The multi
// write at 300 goes in after the value already at 300 and becomes current (3.5, status 4). The one
// at 150 goes between 100 and 200. Arrivals count 3 single + 3 multi + 1 init = 7.
TEST_F(ValueStoreTest, NumericWritesKeepHistoryInTimeOrderAndTheLatestAsCurrent) {
  NumericValue single[] = {{100, 1.0, 1}, {300, 3.0, 3}, {200, 2.0, 2}};
  ASSERT_EQ(SendSinglePoint(key_, "a", single, 3), VORN_OK);
  MultiPointValue multi[3] = {};
  std::strcpy(multi[0].name, "a");
  multi[0].value = {300, 3.5, 4};  // same time as a value already there: kept behind it
  std::strcpy(multi[1].name, "b");
  multi[1].value = {50, 5.0, 5};
  std::strcpy(multi[2].name, "a");
  multi[2].value = {150, 1.5, 6};  // older than current: history only
  ASSERT_EQ(SendMultiPoint(key_, multi, 3), VORN_OK);
  // multi[0] is renamed to c but keeps its value {300, 3.5, 4}. With a count of 1 only that first
  // record goes, which is why c's current value is expected to be 3.5.
  std::strcpy(multi[0].name, "c");
  ASSERT_EQ(InitMultiPoint(key_, multi, 1), VORN_OK);
  // Send and Init writes are streamed and get no answer, so without Sync the store could be read
  // before they are handled.
  Sync();
  Store([](dev::StoreData& d) {
    const dev::NumericPoint& a = d.points.at("a");
    EXPECT_EQ(Times(a.history), (std::vector<uint32_t>{100, 150, 200, 300, 300}));
    EXPECT_EQ(Values(a.history), (std::vector<double>{1.0, 1.5, 2.0, 3.0, 3.5}));
    ASSERT_TRUE(a.has_current);
    EXPECT_EQ(a.current.time, 300u);
    EXPECT_EQ(a.current.value, 3.5);
    EXPECT_EQ(a.current.status, 4);
    EXPECT_EQ(d.points.at("b").history.size(), 1u);
    EXPECT_EQ(d.points.at("c").current.value, 3.5) << "Init writes store like Send";
    EXPECT_EQ(d.arrivals, 7u);
  });
}

TEST_F(ValueStoreTest, UpdatePointDataReplacesValuesOfTheSameTime) {
  // Point u has two values at time 200. The update's single value at 200 replaces both, and 250 is
  // new and gets inserted, giving 100, 200, 250, 300. Current stays at 300 because nothing newer
  // arrived. No Sync is needed: the update is answered, and the answer comes only after the
  // earlier streamed send was handled.
  NumericValue first[] = {{100, 1.0, 0}, {200, 2.0, 0}, {200, 2.5, 0}, {300, 3.0, 0}};
  ASSERT_EQ(SendSinglePoint(key_, "u", first, 4), VORN_OK);
  NumericValue update[] = {{200, 20.0, 9}, {250, 25.0, 9}};
  EXPECT_EQ(UpdatePointData(key_, "u", update, 2), VORN_OK);
  NumericValue fresh[] = {{10, 0.1, 0}};
  EXPECT_EQ(UpdatePointData(key_, "new", fresh, 1), VORN_OK) << "creates the point";
  Store([](dev::StoreData& d) {
    const dev::NumericPoint& u = d.points.at("u");
    EXPECT_EQ(Times(u.history), (std::vector<uint32_t>{100, 200, 250, 300}));
    EXPECT_EQ(Values(u.history), (std::vector<double>{1.0, 20.0, 25.0, 3.0}));
    EXPECT_EQ(u.current.time, 300u);
    EXPECT_TRUE(d.points.at("new").has_current);
  });
}

TEST_F(ValueStoreTest, DeletePointDataRemovesAnInclusiveRange) {
  NumericValue v[] = {{100, 1, 0}, {200, 2, 0}, {300, 3, 0}, {400, 4, 0}};
  ASSERT_EQ(SendSinglePoint(key_, "d", v, 4), VORN_OK);
  // The range is inclusive at both ends: 200..300 removes the values at 200 and 300 and leaves 100
  // and 400.
  EXPECT_EQ(DeletePointData(key_, "d", 200, 300), VORN_OK);
  EXPECT_EQ(DeletePointData(key_, "d", 1000, 2000), VORN_OK) << "nothing in range";
  // The devserver's status codes reach the test as the library call's return value. A range whose
  // start is after its end (5 to 4) is refused, while an empty but ordered range (1000 to 2000)
  // succeeds.
  EXPECT_EQ(DeletePointData(key_, "d", 5, 4), dev::kStatusBadTimeRange);
  EXPECT_EQ(DeletePointData(key_, "nowhere", 0, 10), dev::kStatusNoSuchPoint);
  Store([](dev::StoreData& d) {
    const dev::NumericPoint& p = d.points.at("d");
    EXPECT_EQ(Times(p.history), (std::vector<uint32_t>{100, 400}));
    EXPECT_EQ(p.current.time, 400u) << "the current value stays";
  });
}

TEST_F(ValueStoreTest, StringAndImageValuesArriveWhole) {
  StringValue s[3] = {};
  s[0] = StringValue{10, {}, 1};
  std::strcpy(s[0].value, "first");
  s[1] = StringValue{20, {}, 2};  // empty text
  s[2] = StringValue{30, {}, 3};
  // The field is filled to its end with no terminator. The store is expected to hold exactly 199
  // 'w', not a read past the field.
  std::memset(s[2].value, 'w', sizeof s[2].value);  // no NUL: 199 characters go
  ASSERT_EQ(SendSingleStringPoint(key_, "s", s, 3), VORN_OK);
  MultiStringPointValue ms{};
  std::strcpy(ms.name, "s");
  // Time 20 is the same time as the empty text s[1]. The multi-string write adds "replaced" beside
  // it, and the update then replaces both values at 20 with one, so the history ends with three
  // entries.
  ms.value = StringValue{20, {}, 7};
  std::strcpy(ms.value.value, "replaced");
  ASSERT_EQ(SendMultiStringPoint(key_, &ms, 1), VORN_OK);
  ASSERT_EQ(UpdateStringPointData(key_, "s", &ms.value, 1), VORN_OK);

  // Static storage keeps the two image records off the test's stack.
  static MultiImagePointValue mi[2] = {};
  // Each image gets time 5, a first byte that tells them apart (1 for img0, 2 for img1) and 0xEE
  // in its last byte, so the checks show the data arrived whole, to the last byte.
  for (int i = 0; i < 2; ++i) {
    std::snprintf(mi[i].name, sizeof mi[i].name, "img%d", i);
    mi[i].value.time = 5;
    mi[i].value.data[0] = static_cast<uint8_t>(i + 1);
    mi[i].value.data[VORN_IMAGE_SIZE - 1] = 0xEE;
  }
  ASSERT_EQ(SendMultiImagePoint(key_, mi, 2), VORN_OK);
  // img0 receives img1's record at the same time 5, and both are kept in arrival order (first byte
  // 1, then 2). img1's only record is then replaced by img0's through the update.
  ASSERT_EQ(SendSingleImagePoint(key_, "img0", &mi[1].value, 1), VORN_OK);
  ASSERT_EQ(UpdateImagePointData(key_, "img1", &mi[0].value, 1), VORN_OK);
  // The image and string updates here are streamed like the sends, so the store is read only after
  // Sync.
  Sync();
  Store([](dev::StoreData& d) {
    const dev::StringPoint& p = d.string_points.at("s");
    ASSERT_EQ(p.history.size(), 3u) << "the update replaced both values at time 20";
    EXPECT_EQ(p.history[0].value, "first");
    EXPECT_EQ(p.history[1].value, "replaced");
    EXPECT_EQ(p.history[1].status, 7);
    EXPECT_EQ(p.history[2].value, std::string(199, 'w'));
    EXPECT_EQ(p.current.time, 30u);

    const dev::ImagePoint& i0 = d.image_points.at("img0");
    ASSERT_EQ(i0.history.size(), 2u);
    EXPECT_EQ(i0.history[0].data.size(), dev::kImageBytes);
    EXPECT_EQ(i0.history[0].data[0], 1);
    EXPECT_EQ(i0.history[1].data[0], 2);
    EXPECT_EQ(i0.history[1].data[dev::kImageBytes - 1], 0xEE);
    const dev::ImagePoint& i1 = d.image_points.at("img1");
    ASSERT_EQ(i1.history.size(), 1u);
    EXPECT_EQ(i1.history[0].data[0], 1) << "replaced by the update";
    EXPECT_TRUE(d.points.empty()) << "each kind has its own points";
  });
}

TEST(ValueStoreBodies, MalformedBodiesStoreNothing) {
  auto server = StartDevServer();
  ASSERT_NE(server, nullptr);
  // RawClient bypasses the library, so the test can send bodies that the library would refuse to
  // build.
  RawClient client(server->port());
  ASSERT_TRUE(client.connected());
  // single builds a single-point body: the name, then `records` numeric records (time 1, value 2,
  // status 3), plus one stray byte when extra is set.
  auto single = [](std::string_view name, int records, bool extra) {
    return BuildBody([&](WireWriter& w) {
      w.Str(name);
      for (int i = 0; i < records; ++i) {
        w.U32(1);
        w.F64(2);
        w.U16(3);
      }
      if (extra) w.U8(0);
    });
  };
  // Streamed: count says 2, body holds 1; bytes left behind; empty name.
  ASSERT_TRUE(client.SendRequest(Cmd::kSendSinglePoint, 2, single("p", 1, false)));
  ASSERT_TRUE(client.SendRequest(Cmd::kSendSinglePoint, 1, single("p", 1, true)));
  ASSERT_TRUE(client.SendRequest(Cmd::kSendSinglePoint, 1, single("", 1, false)));
  ASSERT_TRUE(client.SendRequest(Cmd::kSendMultiStringPoint, 1, BuildBody([](WireWriter& w) {
                                   w.Str("s");
                                   w.U32(1);
                                   w.U16(50);  // a text of 50 bytes that are not there
                                 })));
  // 0x45 answers: a bad body gets -4, a good one 0.
  auto bad = client.Call(Cmd::kUpdatePointData, 3, single("p", 2, false));
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->back().header.status, dev::kStatusBadRequest);
  auto good = client.Call(Cmd::kUpdatePointData, 1, single("p", 1, false));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->back().header.status, dev::kStatusOk);
  server->store().Locked([](dev::StoreData& d) {
    // Five refusals: the four streamed bodies above and the bad update. The good update is the
    // only store, so p exists with one value and no string point was created.
    EXPECT_EQ(d.rejected_value_writes, 5u);
    ASSERT_EQ(d.points.size(), 1u);
    EXPECT_EQ(d.points.at("p").history.size(), 1u) << "only the good update";
    EXPECT_TRUE(d.string_points.empty());
  });
}

}  // namespace
}  // namespace vorn::testing
