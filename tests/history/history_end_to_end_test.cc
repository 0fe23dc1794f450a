// Values written with the write exports and read back through the history
// exports from the devserver, with compressed and with plain reply blocks:
// both must give the same records, and those must be the written values as
// their 8-digit texts read back.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "devserver/dev_server.h"
#include "history/codec/value_text.h"
#include "history_test_util.h"
#include "support/dev_fixture.h"

namespace vorn::testing {
namespace {

// All written times are offsets from this base, so times stay positive and fit both int32_t and
// uint32_t.
constexpr int32_t kStart = 1'700'000'000;

// The fixture goes through the client library's exported calls with a real key, unlike the raw
// socket tests. TearDown releases the key after every test.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartDevServer();
    ASSERT_TRUE(server_);
    ASSERT_EQ(InitCommunicationKey(&key_, 0, "", 0), VORN_OK);
    ASSERT_EQ(ConnectToServer(key_, "127.0.0.1", server_->port()), VORN_OK);
  }
  void TearDown() override { DisposeKey(key_); }

  // The setting is changed under the store lock and affects only replies to later requests.
  void SetCompressed(bool on) {
    server_->store().Locked([&](dev::StoreData& d) { d.history_replies.compress = on; });
  }

  // Noisy measurements with irregular times and a few statuses, sent in
  // several calls; a value rewritten with UpdatePointData on top.
  std::vector<NumericValue> WriteNumeric(const char* name, size_t n) {
    // The fixed seed makes the values identical on every run, so expected counts such as 2801 stay
    // valid.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::vector<NumericValue> values(n);
    uint32_t t = kStart;
    for (size_t i = 0; i < n; ++i) {
      // Each step adds 5 to 24 seconds, so times are strictly increasing and irregular.
      t += 5 + rng() % 20;
      values[i].time = t;
      // Values are rounded to three decimals around 230. Indexes 0, 97, 194, … get 1e6 added, so
      // large and small magnitudes both pass through the 8-digit text.
      values[i].value =
          std::round((230.0 + noise(rng)) * 1000.0) / 1000.0 + (i % 97 == 0 ? 1e6 : 0.0);
      // About one record in ten gets status 0 and the rest get 192.
      values[i].status = static_cast<uint16_t>(rng() % 10 == 0 ? 0 : 192);
    }
    // Records are sent in chunks of at most 1000: 3000 values take three calls, and 500 take one
    // call of 500.
    for (size_t first = 0; first < n; first += 1000) {
      const auto count = static_cast<uint16_t>(std::min<size_t>(1000, n - first));
      EXPECT_EQ(SendSinglePoint(key_, name, values.data() + first, count), VORN_OK);
    }
    // The update keeps the middle record's time and status and replaces only its value. The
    // returned vector carries the update, so callers compare against what the server now holds.
    NumericValue update = values[n / 2];
    update.value = -0.000123456789;
    EXPECT_EQ(UpdatePointData(key_, name, &update, 1), VORN_OK);
    values[n / 2] = update;
    return values;
  }

  std::unique_ptr<dev::DevServer> server_;
  uint32_t key_ = 0;
};

// Every numeric history export over one range, as raw bytes for comparison.
struct NumericResults {
  std::vector<NumericValue> raw, snap, snap_raw;
  std::vector<StatisticsValue> stat, stat_real;
};

// Each export gets a 5000-record buffer, which is then cut to the count it reported. The same n is
// reused, since every call overwrites it.
NumericResults ReadNumeric(uint32_t key, const char* name, int32_t start, int32_t end,
                           int32_t interval) {
  NumericResults r;
  uint32_t n = 0;
  r.raw.resize(5000);
  EXPECT_EQ(GetHistRaw(key, name, start, end, r.raw.data(), 5000, &n), VORN_OK);
  r.raw.resize(n);
  r.snap.resize(5000);
  EXPECT_EQ(GetHistSnap(key, name, start, end, interval, r.snap.data(), 5000, &n), VORN_OK);
  r.snap.resize(n);
  r.snap_raw.resize(5000);
  EXPECT_EQ(GetHistSnapRaw(key, name, start, end, interval, r.snap_raw.data(), 5000, &n), VORN_OK);
  r.snap_raw.resize(n);
  r.stat.resize(5000);
  EXPECT_EQ(GetHistStat(key, name, start, end, interval, r.stat.data(), 5000, &n), VORN_OK);
  r.stat.resize(n);
  r.stat_real.resize(5000);
  EXPECT_EQ(GetHistStatNoFillTime(key, name, start, end, interval, r.stat_real.data(), 5000, &n),
            VORN_OK);
  r.stat_real.resize(n);
  return r;
}

// Comparing bytes rather than fields means any difference in a value's bits, such as a rounding
// difference between the two reply forms, fails the comparison.
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0;
}

TEST_F(EndToEnd, NumericHistoryReadsTheSameCompressedAndPlain) {
  const auto written = WriteNumeric("plant.flow", 3000);
  // The start lies 3 seconds before record 100 and the end is exactly record 2900's time. Because
  // both ends are inclusive, raw history returns records 100 through 2900, which is 2801 records.
  const int32_t start = static_cast<int32_t>(written[100].time) - 3;
  const int32_t end = static_cast<int32_t>(written[2900].time);

  SetCompressed(true);
  const NumericResults packed = ReadNumeric(key_, "plant.flow", start, end, 60);
  SetCompressed(false);
  const NumericResults plain = ReadNumeric(key_, "plant.flow", start, end, 60);

  ASSERT_EQ(packed.raw.size(), 2801u);
  for (size_t i = 0; i < packed.raw.size(); ++i) {
    const NumericValue& w = written[100 + i];
    ASSERT_EQ(Get(packed.raw[i].time), Get(w.time)) << i;
    ASSERT_EQ(Get(packed.raw[i].status), Get(w.status)) << i;
    // Values come back as their 8-digit text read again, so they are compared with the rounded
    // value rather than the written double.
    ASSERT_EQ(Get(packed.raw[i].value), codec::RoundToValueText(w.value)) << i;
  }
  EXPECT_TRUE(SameBytes(packed.raw, plain.raw));
  EXPECT_GT(packed.snap.size(), 100u);
  EXPECT_TRUE(SameBytes(packed.snap, plain.snap));
  EXPECT_TRUE(SameBytes(packed.snap_raw, plain.snap_raw));
  // One statistic per whole 60-second interval: (end - start + 1) / 60 with integer division.
  EXPECT_EQ(packed.stat.size(), static_cast<size_t>(end - start + 1) / 60);
  EXPECT_TRUE(SameBytes(packed.stat, plain.stat));
  EXPECT_TRUE(SameBytes(packed.stat_real, plain.stat_real));

  // The snapshot at the range's start carries the value stamped before it:
  // the devserver adds it to a sampled answer.
  EXPECT_EQ(Get(packed.snap[0].time), static_cast<uint32_t>(start));
  // Record 99 is the last one before start, so its rounded value is the one the first snapshot
  // must carry.
  EXPECT_EQ(Get(packed.snap[0].value), codec::RoundToValueText(written[99].value));
}

// With at most 120 records and 50 per block, the answer stops after 50, 50 and 20 records. The
// client reports capacity together with the 120 records it received.
TEST_F(EndToEnd, ServerLimitAndFaultsArriveAsCapacity) {
  WriteNumeric("p", 500);
  server_->store().Locked([](dev::StoreData& d) {
    d.history_replies.max_records = 120;
    d.history_replies.numeric_block_records = 50;
  });
  std::vector<NumericValue> out(1000);
  uint32_t n = 0;
  EXPECT_EQ(GetHistRaw(key_, "p", 0, INT32_MAX, out.data(), 1000, &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 120u);
  // A forced -1004 with no records is still capacity, but with n at 0. Any other failing status
  // such as -17 is returned unchanged.
  server_->AnswerNextWith(-1004);
  EXPECT_EQ(GetHistRaw(key_, "p", 0, INT32_MAX, out.data(), 1000, &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 0u);
  server_->AnswerNextWith(-17);
  EXPECT_EQ(GetHistRaw(key_, "p", 0, INT32_MAX, out.data(), 1000, &n), -17);
  // An unknown name is not an error: the call succeeds with 0 records.
  EXPECT_EQ(GetHistRaw(key_, "unknown", 0, INT32_MAX, out.data(), 1000, &n), VORN_OK);
  EXPECT_EQ(n, 0u);
}

// What VornGetHistRawEach handed to its receiver: the records in order, the
// size of each batch, and when to ask it to stop.
struct Received {
  // The receiver appends each batch in order, so records can be compared byte for byte with
  // GetHistRaw's result.
  std::vector<NumericValue> records;
  std::vector<uint32_t> batches;
  // SIZE_MAX means the receiver never asks to stop.
  size_t stop_after_batches = SIZE_MAX;

  static int32_t VORN_CALL Take(void* context, const NumericValue* r, uint32_t count) {
    auto* self = static_cast<Received*>(context);
    self->records.insert(self->records.end(), r, r + count);
    self->batches.push_back(count);
    // A return of 1 asks the call to stop, and happens once the number of batches reaches
    // stop_after_batches. For example, with 2 it returns 0 on the first batch and 1 on the second.
    return self->batches.size() >= self->stop_after_batches ? 1 : 0;
  }
};

TEST_F(EndToEnd, RawEachHandsOverTheRecordsOfGetHistRawPacketByPacket) {
  const auto written = WriteNumeric("plant.flow", 3000);
  const int32_t start = static_cast<int32_t>(written[100].time) - 3;
  const int32_t end = static_cast<int32_t>(written[2900].time);
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    SetCompressed(compressed);
    // 500 records per block over 2801 records gives at least six server packets. That is why more
    // than two batches, each at most 500, are expected.
    server_->store().Locked(
        [](dev::StoreData& d) { d.history_replies.numeric_block_records = 500; });
    const NumericResults whole = ReadNumeric(key_, "plant.flow", start, end, 60);
    Received got;
    EXPECT_EQ(VornGetHistRawEach(key_, "plant.flow", start, end, &Received::Take, &got), VORN_OK);
    EXPECT_TRUE(SameBytes(got.records, whole.raw));
    // One request: the records arrive in the server's packets, not all at once.
    EXPECT_GT(got.batches.size(), 2u);
    for (uint32_t n : got.batches) EXPECT_LE(n, 500u);
  }
}

TEST_F(EndToEnd, RawEachStopsWhenAskedAndLeavesTheConnectionUsable) {
  const auto written = WriteNumeric("p", 3000);
  // With 100 records per block, stopping after two batches leaves most of the 3000 records unread
  // when the receiver stops.
  server_->store().Locked([](dev::StoreData& d) { d.history_replies.numeric_block_records = 100; });
  Received got;
  got.stop_after_batches = 2;
  EXPECT_EQ(VornGetHistRawEach(key_, "p", 0, INT32_MAX, &Received::Take, &got), VORN_OK);
  EXPECT_EQ(got.batches.size(), 2u);
  // The rest of the answer was read: the next call gets its own answer.
  NumericValue now{};
  // The realtime value must be the last written time. This holds only if the rest of the history
  // answer was drained and not taken as this call's reply.
  EXPECT_EQ(GetRTValue(key_, "p", &now), VORN_OK);
  EXPECT_EQ(Get(now.time), Get(written.back().time));
  Received again;
  EXPECT_EQ(VornGetHistRawEach(key_, "p", 0, INT32_MAX, &Received::Take, &again), VORN_OK);
  EXPECT_EQ(again.records.size(), 3000u);
}

TEST_F(EndToEnd, RawEachReportsWhatGetHistRawReports) {
  WriteNumeric("p", 500);
  Received got;
  // Each case may force one server status. Together they check that VornGetHistRawEach returns the
  // same codes as GetHistRaw for range, argument, server failure, capacity and empty answers.
  struct Case {
    const char* name;
    int32_t start, end;
    VornRecordsFn fn;
    int16_t server_status;  // 0: none
    int32_t expected;
  } cases[] = {
      {"p", 10, 9, &Received::Take, 0, VORN_E_TIME_RANGE},
      {"p", 0, INT32_MAX, nullptr, 0, VORN_E_INVALID_ARGUMENT},
      {"p", 0, INT32_MAX, &Received::Take, -17, -17},
      {"p", 0, INT32_MAX, &Received::Take, -1004, VORN_E_CAPACITY},
      {"unknown", 0, INT32_MAX, &Received::Take, 0, VORN_OK},  // an empty answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.server_status != 0) server_->AnswerNextWith(c.server_status);
    EXPECT_EQ(VornGetHistRawEach(key_, c.name, c.start, c.end, c.fn, &got), c.expected);
  }
  // A 200-character name is refused before any request, like a null receiver.
  const std::string long_name(200, 'n');
  EXPECT_EQ(VornGetHistRawEach(key_, long_name.c_str(), 0, 1, &Received::Take, &got),
            VORN_E_INVALID_ARGUMENT);
  // No failing or empty case may have handed any record to the receiver.
  EXPECT_TRUE(got.records.empty());
  // An offset key was never initialised, so it must be rejected as a key error.
  EXPECT_EQ(VornGetHistRawEach(key_ + 1000, "p", 0, 1, &Received::Take, &got), VORN_E_KEY);
}

TEST_F(EndToEnd, NumericMatrixTakesTheValueHoldingAtTheTime) {
  std::vector<std::string> names;
  // 130 points each hold value p at kStart and 2p at kStart+100. At kStart+50 the first pair
  // holds, so value p with status 1 is expected. Together with the unknown name at the end, 131
  // names are asked for.
  for (int p = 0; p < 130; ++p) {
    names.push_back("m" + std::to_string(p));
    const NumericValue v[2] = {{static_cast<uint32_t>(kStart), 1.0 * p, 1},
                               {kStart + 100u, 2.0 * p, 2}};
    ASSERT_EQ(SendSinglePoint(key_, names.back().c_str(), v, 2), VORN_OK);
  }
  names.push_back("nowhere");
  std::vector<const char*> ptrs;
  for (const auto& s : names) ptrs.push_back(s.c_str());
  std::vector<NumericValue> out(names.size());
  ASSERT_EQ(
      GetHistMatrix(key_, ptrs.data(), kStart + 50, out.data(), static_cast<int32_t>(out.size())),
      VORN_OK);
  for (int p = 0; p < 130; ++p) {
    EXPECT_EQ(Get(out[p].value), 1.0 * p);
    EXPECT_EQ(Get(out[p].status), 1);
  }
  // A name with no history gives a record with time 0 rather than failing the whole call.
  EXPECT_EQ(Get(out[130].time), 0u);
}

TEST_F(EndToEnd, StringHistoryReadsTheSameCompressedAndPlain) {
  std::vector<StringValue> written(250);
  for (size_t i = 0; i < written.size(); ++i) {
    // Zeroing each record before snprintf makes the bytes after the text defined, so memcmp
    // against the read-back records is meaningful.
    std::memset(&written[i], 0, sizeof(StringValue));
    written[i].time = kStart + 10 * static_cast<uint32_t>(i);
    // The pattern gives "stop" at i = 0, 3, 6, … and "run" otherwise.
    std::snprintf(written[i].value, sizeof written[i].value, "state %zu %s", i,
                  i % 3 ? "run" : "stop");
    written[i].status = static_cast<uint16_t>(i % 4);
  }
  ASSERT_EQ(SendSingleStringPoint(key_, "line.state", written.data(), 250), VORN_OK);

  std::vector<StringValue> packed(300), plain(300), snap_packed(300), snap_plain(300);
  int32_t n = 0;
  uint32_t un = 0;
  SetCompressed(true);
  ASSERT_EQ(GetStringHistRaw(key_, "line.state", kStart, kStart + 5000, packed.data(), 300, &n),
            VORN_OK);
  ASSERT_EQ(n, 250);
  // The snapshot range starts 5 seconds before the first value with a 15-second interval. Its
  // count from the compressed read must match the plain read.
  ASSERT_EQ(GetStringHistSnap(key_, "line.state", kStart - 5, kStart + 2000, 15, snap_packed.data(),
                              300, &un),
            VORN_OK);
  const uint32_t snaps = un;
  SetCompressed(false);
  ASSERT_EQ(GetStringHistRaw(key_, "line.state", kStart, kStart + 5000, plain.data(), 300, &n),
            VORN_OK);
  ASSERT_EQ(GetStringHistSnap(key_, "line.state", kStart - 5, kStart + 2000, 15, snap_plain.data(),
                              300, &un),
            VORN_OK);
  ASSERT_EQ(un, snaps);
  EXPECT_EQ(std::memcmp(packed.data(), written.data(), 250 * sizeof(StringValue)), 0);
  EXPECT_EQ(std::memcmp(plain.data(), written.data(), 250 * sizeof(StringValue)), 0);
  EXPECT_EQ(std::memcmp(snap_packed.data(), snap_plain.data(), snaps * sizeof(StringValue)), 0);
  EXPECT_STREQ(snap_plain[0].value, "state 0 stop");  // before the first value: the first value

  const char* names[] = {"line.state", "nowhere"};
  std::vector<StringValue> at(2);
  ASSERT_EQ(GetStringHistMatrix(key_, names, kStart + 25, at.data(), 2), VORN_OK);
  // At kStart+25 the last value stamped at or before that time is i = 2 at kStart+20, so "state 2
  // run".
  EXPECT_STREQ(at[0].value, "state 2 run");
  EXPECT_STREQ(at[1].value, "");
}

TEST_F(EndToEnd, ImageHistoryReadsTheSameCompressedAndPlain) {
  std::vector<ImageValue> written(12);
  for (size_t i = 0; i < written.size(); ++i) {
    written[i].time = kStart + static_cast<uint32_t>(i);
    // Each byte is (k / 100 + i) & 0xFF, so every image differs from the others and changes every
    // 100 bytes.
    for (size_t k = 0; k < VORN_IMAGE_SIZE; ++k)
      written[i].data[k] = static_cast<uint8_t>((k / 100 + i) & 0xFF);
    written[i].status = static_cast<uint16_t>(i);
  }
  ASSERT_EQ(SendSingleImagePoint(key_, "cam", written.data(), 12), VORN_OK);
  std::vector<ImageValue> packed(12), plain(12);
  int32_t n = 0;
  SetCompressed(true);
  ASSERT_EQ(GetImageHistRaw(key_, "cam", kStart, kStart + 100, packed.data(), 12, &n), VORN_OK);
  ASSERT_EQ(n, 12);
  SetCompressed(false);
  ASSERT_EQ(GetImageHistRaw(key_, "cam", kStart, kStart + 100, plain.data(), 12, &n), VORN_OK);
  ASSERT_EQ(n, 12);
  EXPECT_EQ(std::memcmp(packed.data(), written.data(), 12 * sizeof(ImageValue)), 0);
  EXPECT_EQ(std::memcmp(plain.data(), written.data(), 12 * sizeof(ImageValue)), 0);

  // Repeated names each get their own copy of image 3, stamped kStart+3. The unknown name in the
  // middle gets a zero time and zero data.
  const char* names[] = {"cam", "cam", "nowhere", "cam", "cam"};
  std::vector<ImageValue> at(5);
  ASSERT_EQ(GetImageHistMatrix(key_, names, kStart + 3, at.data(), 5), VORN_OK);
  EXPECT_EQ(std::memcmp(&at[0], &written[3], sizeof(ImageValue)), 0);
  EXPECT_EQ(std::memcmp(&at[4], &written[3], sizeof(ImageValue)), 0);
  EXPECT_EQ(Get(at[2].time), 0u);
  EXPECT_EQ(at[2].data[0], 0);
}

}  // namespace
}  // namespace vorn::testing
