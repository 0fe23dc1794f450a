// The history queries against a scripted peer: exact request bytes, the
// reply frame (several packets, status -1004, failures, closing steps) and
// the matrix batches.
#include <string>
#include <vector>

#include "history/codec/codec_error.h"
#include "history_test_util.h"

namespace vorn::testing {
namespace {

using Wire = HistoryPeerTest;

// Drives the history query calls through the HistoryPeerTest fixture, whose scripted peer records
// every request packet and replays queued answers (AddAnswer) in call order. Request tests compare
// the captured packets with literal byte vectors or with bodies built here: a wire string for the
// point name, then start and end as i32. Reply tests chain BlockPacket and ReplyPacket results
// with Concat, passing a trailing true on every packet of an answer except the last.
// ExpectNextCallWorks checks that a call leaves the single connection at a packet boundary. Matrix
// tests split long name lists into batches and check the batch sizes, command bytes and where each
// record lands.
std::vector<uint8_t> RangeBody(const std::string& name, int32_t start, int32_t end) {
  return BuildBody([&](WireWriter& w) {
    w.Str(name);
    w.I32(start);
    w.I32(end);
  });
}

TEST_F(Wire, SingleRangeRequestsPinTheirBytes) {
  NumericValue vals[4];
  StatisticsValue stats[4];
  StringValue strs[2];
  // The image values live on the heap because each one holds an image buffer of at least 10000
  // bytes (see data[9999] below).
  ImageValue* imgs = new ImageValue[2];
  uint32_t n = 0;
  int32_t in = 0;
  EXPECT_EQ(GetHistRaw(key_, "p1", -5, 70000, vals, 4, &n), VORN_OK);
  EXPECT_EQ(GetHistStat(key_, "p1", -5, 70000, 10, stats, 4, &n), VORN_OK);
  EXPECT_EQ(GetHistSnap(key_, "p1", 100, 159, 0, vals, 4, &n), VORN_OK);
  EXPECT_EQ(GetHistSnapRaw(key_, "p1", 100, 159, 7, vals, 4, &n), VORN_OK);
  EXPECT_EQ(GetStringHistSnap(key_, "s", 1, 2, 9, strs, 2, &n), VORN_OK);
  EXPECT_EQ(GetImageHistSnapRaw(key_, "i", 1, 2, 9, imgs, 2, &in), VORN_OK);
  delete[] imgs;
  // Six calls produce six packets: GetHistStat sends a request too, in the raw form.
  ASSERT_TRUE(peer_.WaitForPackets(6));
  const auto packets = peer_.Packets();

  // The size byte 24 is the 12 header bytes plus a 12-byte body: a 2-byte length, "p1", and two
  // little-endian i32s. For example, 70000 is 0x00011170, which goes out as 70 11 01 00.
  const std::vector<uint8_t> raw = {
      0x43, 0x4E, 1,    0,    0, 0, 0, 0, 24, 0, 0, 1,  // GetHistRaw, one record, reply flag 1
      2,    0,    'p',  '1',                            // point name
      0xFB, 0xFF, 0xFF, 0xFF,                           // start -5
      0x70, 0x11, 0x01, 0x00};                          // end 70000
  EXPECT_EQ(packets[0].bytes, raw);
  // The statistics are computed here: the server sees a raw request.
  EXPECT_EQ(packets[1].bytes, raw);

  // Here the size is 28: 12 header bytes plus 16 body bytes, the extra four holding the interval,
  // which is 159 - 100 + 1 = 60.
  const std::vector<uint8_t> snap = {
      0x62, 0x4E, 1,   0,   0,   0, 0, 0, 28,  0, 0, 1,  // GetHistSnap
      2,    0,    'p', '1', 100, 0, 0, 0, 159, 0, 0, 0,
      60,   0,    0,   0};  // interval 0 goes out as end - start + 1
  EXPECT_EQ(packets[2].bytes, snap);
  // GetHistSnapRaw uses the same command as GetHistSnap and places its interval of 7 in the last
  // four body bytes.
  EXPECT_EQ(packets[3].header.command, 0x62);
  EXPECT_EQ(std::vector<uint8_t>(packets[3].body.end() - 4, packets[3].body.end()),
            (std::vector<uint8_t>{7, 0, 0, 0}));

  // String and image snapshots send the raw command without an interval.
  EXPECT_EQ(packets[4].header.command, 0x58);
  // The body holds only name, start and end, so the interval of 9 passed by the caller is never
  // sent.
  EXPECT_EQ(packets[4].body, RangeBody("s", 1, 2));
  EXPECT_EQ(packets[5].header.command, 0x79);
  EXPECT_EQ(packets[5].body, RangeBody("i", 1, 2));
}

TEST_F(Wire, RefusalsSendNothing) {
  NumericValue vals[2];
  uint32_t n = 7;
  // A start after the end is refused, and the count is reset from 7 to 0 even on refusal.
  EXPECT_EQ(GetHistRaw(key_, "p", 10, 9, vals, 2, &n), VORN_E_TIME_RANGE);
  EXPECT_EQ(n, 0u);
  // A 200-character name is refused before anything is sent.
  const std::string long_name(200, 'x');
  EXPECT_EQ(GetHistRaw(key_, long_name.c_str(), 0, 9, vals, 2, &n), VORN_E_INVALID_ARGUMENT);
  StringValue strs[1];
  int32_t in = 3;
  EXPECT_EQ(GetStringHistRaw(key_, "p", 10, 9, strs, 1, &in), VORN_E_TIME_RANGE);
  EXPECT_EQ(in, 0);
  const char* names[] = {long_name.c_str()};
  // A matrix call is refused for an over-long name or a negative count; a count of 0 succeeds
  // without reading the name.
  EXPECT_EQ(GetHistMatrix(key_, names, 0, vals, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetHistMatrix(key_, names, 0, vals, -1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(GetHistMatrix(key_, names, 0, vals, 0), VORN_OK);
  // No packet arrives within 100 ms, showing that none of the calls above reached the peer.
  EXPECT_FALSE(peer_.WaitForPackets(1, std::chrono::milliseconds(100)));
}

TEST(HistoryNotStarted, RangeIsCheckedBeforeTheStartedFlag) {
  uint32_t key = 0;
  // The key is initialised but never started.
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  NumericValue vals[1];
  uint32_t n = 0;
  // An inverted range reports VORN_E_TIME_RANGE even on an unstarted key; only a valid range
  // reaches VORN_E_NOT_STARTED.
  EXPECT_EQ(GetHistRaw(key, "p", 10, 9, vals, 1, &n), VORN_E_TIME_RANGE);
  EXPECT_EQ(GetHistRaw(key, "p", 0, 9, vals, 1, &n), VORN_E_NOT_STARTED);
  const char* names[] = {"a"};
  vals[0].value = 5;
  EXPECT_EQ(GetHistMatrix(key, names, 0, vals, 1), VORN_E_NOT_STARTED);
  EXPECT_EQ(Get(vals[0].value), 0.0);  // zeroed before the started flag is looked at
  DisposeKey(key);
}

TEST_F(Wire, RawKeepsTheRangeAcrossPlainAndCompressedPackets) {
  // Times 95 .. 124 in three packets: compressed, plain, compressed.
  const auto records = Ramp(95, 1, 30);
  // The 30 records are split 12, 5 and 13, covering times 95–106, 107–111 and 112–124. The range
  // 100..120 then takes 7 + 5 + 9 = 21 records across all three packets.
  const std::vector<HistoryRecord> a(records.begin(), records.begin() + 12);
  const std::vector<HistoryRecord> b(records.begin() + 12, records.begin() + 17);
  const std::vector<HistoryRecord> c(records.begin() + 17, records.end());
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetHistRaw, NumericBlock(a, true), true),
                          BlockPacket(Cmd::kGetHistRaw, NumericBlock(b, false), true),
                          BlockPacket(Cmd::kGetHistRaw, NumericBlock(c, true))}));
  GuardedArray<NumericValue> out(40);
  uint32_t n = 0;
  ASSERT_EQ(GetHistRaw(key_, "p", 100, 120, out.data(), out.capacity(), &n), VORN_OK);
  ASSERT_EQ(n, 21u);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(Get(out[i].time), 100 + i);
    // Time 100 is the sixth record of the ramp, so its value is 6.0, and each later second adds 1.
    EXPECT_EQ(Get(out[i].value), 6.0 + i);
  }
}

TEST_F(Wire, RawWithStartEqualToEndTakesOnlyThatSecond) {
  // Records are time, status, value. The two records at time 100 are both kept, and their
  // neighbours at 99 and 101 fall outside the range.
  const std::vector<HistoryRecord> records = {{99, 0, 1}, {100, 1, 2}, {100, 2, 3}, {101, 0, 4}};
  peer_.AddAnswer(BlockPacket(Cmd::kGetHistRaw, NumericBlock(records, false)));
  NumericValue out[4];
  uint32_t n = 0;
  ASSERT_EQ(GetHistRaw(key_, "p", 100, 100, out, 4, &n), VORN_OK);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(Get(out[0].status), 1);
  EXPECT_EQ(Get(out[1].status), 2);
}

// After a call the connection must be at a packet boundary: the next call
// gets exactly its own answer.
void ExpectNextCallWorks(ScriptedPeer& peer, uint32_t key) {
  // One record at time 7 with status 3 and value 42.
  peer.AddAnswer(BlockPacket(Cmd::kGetHistRaw, NumericBlock({{7, 3, 42}}, false)));
  NumericValue out[2];
  uint32_t n = 0;
  EXPECT_EQ(GetHistRaw(key, "p", 0, 100, out, 2, &n), VORN_OK);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(Get(out[0].value), 42.0);
  // Still one connection: the earlier call did not force a reconnect.
  EXPECT_EQ(peer.Connections(), 1u);
}

TEST_F(Wire, CapacityZeroReadsTheWholeReply) {
  // Twenty-three records in two packets are answered to a call with a null buffer and capacity 0.
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(0, 1, 20), true), true),
                          BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(20, 1, 3), false))}));
  uint32_t n = 9;
  // The count is reset to 0 and both packets are consumed, which ExpectNextCallWorks then
  // confirms.
  EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, nullptr, 0, &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 0u);
  ExpectNextCallWorks(peer_, key_);
}

TEST_F(Wire, OverflowStaysWhenTheLastPacketIsEmpty) {
  // Five records meet a capacity of 3. The empty reply packet that ends the answer does not clear
  // the overflow result.
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(0, 1, 5), false), true),
                          ReplyPacket(Cmd::kGetHistRaw)}));
  GuardedArray<NumericValue> out(3);
  uint32_t n = 0;
  EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, out.data(), out.capacity(), &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(Wire, CapacityStatusPacketIsSkippedAndReported) {
  // The middle packet carries status VORN_E_CAPACITY and no records. Reading continues past it, so
  // 2 + 2 = 4 records arrive, and the status is still returned.
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(0, 1, 2), false), true),
                          ReplyPacket(Cmd::kGetHistRaw, VORN_E_CAPACITY, 0, {}, true),
                          BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(2, 1, 2), false))}));
  NumericValue out[8];
  uint32_t n = 0;
  EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, out, 8, &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 4u);
}

TEST_F(Wire, OtherBlockTypesAndEmptyBodiesCarryNothing) {
  // An empty reply, a block of another type and a one-byte body add no records, so only the last
  // block's two records count.
  peer_.AddAnswer(Concat({ReplyPacket(Cmd::kGetHistRaw, 0, 0, {}, true),
                          BlockPacket(Cmd::kGetHistRaw, RawBlock(9, 5, 0, {1, 2, 3}), true),
                          BlockPacket(Cmd::kGetHistRaw, {7}, true),
                          BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(0, 1, 2), false))}));
  NumericValue out[8];
  uint32_t n = 0;
  EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, out, 8, &n), VORN_OK);
  EXPECT_EQ(n, 2u);
}

TEST_F(Wire, ServerStatusEndsTheCallAndTheRestIsDiscarded) {
  // A nonzero server status such as -7 becomes the call result. The two records before it stay,
  // and the packet after it is read and discarded so the next call stays aligned.
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(0, 1, 2), false), true),
                          ReplyPacket(Cmd::kGetHistRaw, -7, 0, {}, true),
                          BlockPacket(Cmd::kGetHistRaw, NumericBlock(Ramp(2, 1, 2), false))}));
  NumericValue out[8];
  uint32_t n = 0;
  EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, out, 8, &n), -7);
  EXPECT_EQ(n, 2u);
  ExpectNextCallWorks(peer_, key_);
}

TEST_F(Wire, DecoderFailureEndsTheCallAtAPacketBoundary) {
  const auto good = NumericBlock(Ramp(0, 1, 3), false);
  const auto later = NumericBlock(Ramp(10, 1, 12), true);
  // The later block starts with the basic-data type, which confirms it is in the compressed form.
  ASSERT_EQ(later[0], codec::kBlockTypeBasicData);
  const std::vector<uint8_t> version2 = {
      0x00, 0x01, 0x00, 0x0C, 0x00, 0x00,  // status table: one leaf (weight 12, status 0)
      0x01, 0x00, 0x0C, 0x80,              // exponent table: one leaf (weight 12, symbol 128)
      0x00, 0x10};                         // mantissa head 0, format version 2
  peer_.AddAnswer(
      Concat({BlockPacket(Cmd::kGetHistRaw, good, true),
              BlockPacket(Cmd::kGetHistRaw, RawBlock(5, 12, version2.size(), version2), true),
              BlockPacket(Cmd::kGetHistRaw, later)}));
  NumericValue out[40];
  uint32_t n = 0;
  // The three records of the first block are kept, and the call returns the decoder's version
  // error.
  EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, out, 40, &n), VORN_E_BD_BAD_VERSION);
  EXPECT_EQ(n, 3u);
  // The decode ran on this thread, which keeps the message.
  EXPECT_STREQ(codec::CodecLastError(),
               "Failed Expand Basic Data - Unrecognized version 0x2 (current is 0x1)");
  ExpectNextCallWorks(peer_, key_);
}

TEST_F(Wire, SnapshotFillsAfterAFailedExchangeStatisticsDoNot) {
  // Values at 0 and 10, then a server failure: the snapshot still fills the
  // sample times after the last value; the statistics report nothing more.
  auto answer = [](Cmd c) {
    return Concat(
        {BlockPacket(c, NumericBlock({{0, 0, 1}, {10, 0, 2}}, false), true), ReplyPacket(c, -9)});
  };
  peer_.AddAnswer(answer(Cmd::kGetHistSnap));
  NumericValue vals[10];
  uint32_t n = 0;
  // Sample times 0, 10, 20, 30 and 40 give 5 records. The last three repeat the value from time
  // 10, even though the exchange failed.
  EXPECT_EQ(GetHistSnap(key_, "p", 0, 40, 10, vals, 10, &n), -9);
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(Get(vals[4].time), 40u);
  EXPECT_EQ(Get(vals[4].value), 2.0);

  peer_.AddAnswer(answer(Cmd::kGetHistRaw));
  StatisticsValue stats[10];
  EXPECT_EQ(GetHistStat(key_, "p", 0, 39, 10, stats, 10, &n), -9);
  EXPECT_EQ(n, 1u);  // [0, 10] closed by the value at 10; no closing step
}

TEST_F(Wire, StatisticsClosingStepNeedsAStatusZeroLastPacket) {
  const auto block = NumericBlock({{0, 0, 1}, {15, 0, 2}}, false);
  peer_.AddAnswer(BlockPacket(Cmd::kGetHistRaw, block));
  StatisticsValue stats[10];
  uint32_t n = 0;
  // With a status-zero final packet the closing step runs, so the value at 15 carries through to
  // 39 and all four intervals [0,10) .. [30,39] come out.
  EXPECT_EQ(GetHistStat(key_, "p", 0, 39, 10, stats, 10, &n), VORN_OK);
  EXPECT_EQ(n, 4u);
  // The same block followed by a VORN_E_CAPACITY status skips the closing step, so only the
  // interval closed by the value at 15 is reported.
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetHistRaw, block, true),
                          ReplyPacket(Cmd::kGetHistRaw, VORN_E_CAPACITY)}));
  EXPECT_EQ(GetHistStat(key_, "p", 0, 39, 10, stats, 10, &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 1u);
}

TEST_F(Wire, SnapshotOverflowInTheClosingStepIsReported) {
  // One value at time 0 fills eleven sample times (0 to 100 in steps of 10). Capacity 3 keeps
  // three of them, and the closing step's overflow is reported without writing past the guard.
  peer_.AddAnswer(BlockPacket(Cmd::kGetHistSnap, NumericBlock({{0, 0, 1}}, false)));
  GuardedArray<NumericValue> out(3);
  uint32_t n = 0;
  EXPECT_EQ(GetHistSnap(key_, "p", 0, 100, 10, out.data(), out.capacity(), &n), VORN_E_CAPACITY);
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(Wire, SnapshotWithIntervalZeroGivesOneRecordAtStart) {
  // With interval 0, a single record is produced at start 100, taking the value from time 90, the
  // latest at or before it.
  peer_.AddAnswer(BlockPacket(Cmd::kGetHistSnap, NumericBlock({{90, 0, 1}, {130, 0, 2}}, false)));
  NumericValue out[4];
  uint32_t n = 0;
  EXPECT_EQ(GetHistSnap(key_, "p", 100, 200, 0, out, 4, &n), VORN_OK);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(Get(out[0].time), 100u);
  EXPECT_EQ(Get(out[0].value), 1.0);
}

// Names of a matrix request: u32 time, then wire strings.
std::vector<std::string> RequestNames(const Packet& p, uint32_t* time) {
  WireReader r(p.body.data(), p.body.size());
  *time = r.U32();
  std::vector<std::string> names;
  // The header count gives the number of names that follow the time.
  for (uint16_t i = 0; i < p.header.count; ++i) names.emplace_back(r.Str());
  EXPECT_TRUE(r.ok());
  // The body must be consumed exactly, with no bytes left over.
  EXPECT_EQ(r.remaining(), 0u);
  return names;
}

// Each record is a u32 time, an f64 value and a u16 status. Record i has time i, value i * 0.5 and
// status i.
std::vector<uint8_t> NumericMatrixRecords(uint32_t first, uint16_t n) {
  return BuildBody([&](WireWriter& w) {
    for (uint32_t i = first; i < first + n; ++i) {
      w.U32(i);
      w.F64(i * 0.5);
      w.U16(static_cast<uint16_t>(i));
    }
  });
}

// 250 names split into batches of 118, 118 and 14.
TEST_F(Wire, NumericMatrixGoesIn118NameBatches) {
  std::vector<std::string> names;
  std::vector<const char*> ptrs;
  for (int i = 0; i < 250; ++i) names.push_back("pt" + std::to_string(i));
  for (const auto& s : names) ptrs.push_back(s.c_str());
  // The first batch answers in two packets.
  peer_.AddAnswer(
      Concat({ReplyPacket(Cmd::kGetHistMatrix, 0, 100, NumericMatrixRecords(0, 100), true),
              ReplyPacket(Cmd::kGetHistMatrix, 0, 18, NumericMatrixRecords(100, 18))}));
  // The second batch answers in a single packet.
  peer_.AddAnswer(ReplyPacket(Cmd::kGetHistMatrix, 0, 118, NumericMatrixRecords(118, 118)));
  // The last batch answers with fewer records than names.
  peer_.AddAnswer(ReplyPacket(Cmd::kGetHistMatrix, 0, 10, NumericMatrixRecords(236, 10)));
  GuardedArray<NumericValue> out(250);
  // A time of -3 goes on the wire as the u32 0xFFFFFFFD.
  ASSERT_EQ(GetHistMatrix(key_, ptrs.data(), -3, out.data(), 250), VORN_OK);
  ASSERT_TRUE(peer_.WaitForPackets(3));
  const auto packets = peer_.Packets();
  const size_t sizes[] = {118, 118, 14};
  size_t first = 0;
  for (size_t b = 0; b < 3; ++b) {
    uint32_t time = 0;
    const auto got = RequestNames(packets[b], &time);
    EXPECT_EQ(packets[b].header.command, 0x44);
    EXPECT_EQ(time, 0xFFFFFFFDu);
    EXPECT_EQ(got,
              std::vector<std::string>(names.begin() + first, names.begin() + first + sizes[b]));
    first += sizes[b];
  }
  // 118 + 118 + 10 = 246 records arrive, each stored at the index of its own position in the reply
  // stream.
  for (uint32_t i = 0; i < 246; ++i) {
    EXPECT_EQ(Get(out[i].time), i);
    EXPECT_EQ(Get(out[i].value), i * 0.5);
  }
  // The last four entries read time 0 despite GuardedArray's fill pattern, so the call clears
  // entries that no reply reaches.
  for (uint32_t i = 246; i < 250; ++i) EXPECT_EQ(Get(out[i].time), 0u);
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(Wire, MatrixFailureStopsTheBatches) {
  // The second batch's first packet carries VORN_E_CAPACITY, so the call stops there and never
  // sends the third batch.
  std::vector<std::string> names(250, "p");
  std::vector<const char*> ptrs;
  for (const auto& s : names) ptrs.push_back(s.c_str());
  peer_.AddAnswer(ReplyPacket(Cmd::kGetHistMatrix, 0, 118, NumericMatrixRecords(0, 118)));
  peer_.AddAnswer(
      Concat({ReplyPacket(Cmd::kGetHistMatrix, VORN_E_CAPACITY, 0, {}, true),
              ReplyPacket(Cmd::kGetHistMatrix, 0, 118, NumericMatrixRecords(118, 118))}));
  std::vector<NumericValue> out(250);
  EXPECT_EQ(GetHistMatrix(key_, ptrs.data(), 0, out.data(), 250), VORN_E_CAPACITY);
  // Only two request packets go out.
  EXPECT_FALSE(peer_.WaitForPackets(3, std::chrono::milliseconds(100)));
  EXPECT_EQ(Get(out[117].time), 117u);
  // The records after the failed status in the second batch are not stored.
  EXPECT_EQ(Get(out[118].time), 0u);
  ExpectNextCallWorks(peer_, key_);
}

// Each record is a u32 time, a u16 length, that many letter bytes, and a u16 status of i + 1.
std::vector<uint8_t> PayloadMatrixRecords(uint32_t first, uint16_t n, size_t length) {
  return BuildBody([&](WireWriter& w) {
    for (uint32_t i = first; i < first + n; ++i) {
      w.U32(i);
      w.U16(static_cast<uint16_t>(length));
      for (size_t k = 0; k < length; ++k) w.U8(static_cast<uint8_t>('a' + (i + k) % 26));
      w.U16(static_cast<uint16_t>(i + 1));
    }
  });
}

// 201 names give string batches of 100, 100 and 1. The image call, with 5 values, sends batches of
// 2, 2 and 1.
TEST_F(Wire, StringMatrixGoesIn100NameBatchesImageIn2) {
  std::vector<std::string> names;
  std::vector<const char*> ptrs;
  for (int i = 0; i < 201; ++i) names.push_back("s" + std::to_string(i));
  for (const auto& s : names) ptrs.push_back(s.c_str());
  peer_.AddAnswer(ReplyPacket(Cmd::kGetStringHistMatrix, 0, 100, PayloadMatrixRecords(0, 100, 3)));
  peer_.AddAnswer(
      ReplyPacket(Cmd::kGetStringHistMatrix, 0, 100, PayloadMatrixRecords(100, 100, 0)));
  // The 230-byte text is longer than the 200-byte string field.
  peer_.AddAnswer(ReplyPacket(Cmd::kGetStringHistMatrix, 0, 1, PayloadMatrixRecords(200, 1, 230)));
  std::vector<StringValue> strs(201);
  // The 0x77 fill shows which bytes the call zeroes before copying.
  std::memset(strs.data(), 0x77, sizeof(StringValue) * strs.size());
  ASSERT_EQ(GetStringHistMatrix(key_, ptrs.data(), 12, strs.data(), 201), VORN_OK);
  EXPECT_EQ(Get(strs[0].time), 0u);
  EXPECT_STREQ(strs[0].value, "abc");
  EXPECT_EQ(strs[0].value[3], 0);
  EXPECT_EQ(strs[0].value[199], 0);  // the record was zeroed first
  EXPECT_EQ(Get(strs[0].status), 1);
  EXPECT_STREQ(strs[150].value, "");  // length 0: an empty text
  // A text longer than the field is cut to all 200 bytes of it, without a NUL.
  const std::string long_text(
      reinterpret_cast<const char*>(PayloadMatrixRecords(200, 1, 230).data() + 6),
      VORN_STRING_VALUE_SIZE);
  // The offset 6 used above skips the u32 time and the u16 length, so long_text is the first 200
  // text bytes.
  EXPECT_EQ(std::string(strs[200].value, sizeof strs[200].value), long_text);
  EXPECT_EQ(Get(strs[200].status), 201);

  // The first image batch carries 10000-byte images.
  peer_.AddAnswer(ReplyPacket(Cmd::kGetImageHistMatrix, 0, 2, PayloadMatrixRecords(0, 2, 10000)));
  peer_.AddAnswer(ReplyPacket(Cmd::kGetImageHistMatrix, 0, 2, PayloadMatrixRecords(2, 2, 5)));
  peer_.AddAnswer(ReplyPacket(Cmd::kGetImageHistMatrix, 0, 1, PayloadMatrixRecords(4, 1, 1)));
  std::vector<ImageValue> imgs(5);
  ASSERT_EQ(GetImageHistMatrix(key_, ptrs.data(), 12, imgs.data(), 5), VORN_OK);
  EXPECT_EQ(imgs[1].data[9999], 'a' + (1 + 9999) % 26);
  EXPECT_EQ(imgs[3].data[4], 'a' + (3 + 4) % 26);
  // The byte after the 5 image bytes reads zero, so the rest of the buffer was cleared.
  EXPECT_EQ(imgs[3].data[5], 0);
  EXPECT_EQ(Get(imgs[4].status), 5);

  ASSERT_TRUE(peer_.WaitForPackets(6));
  const auto packets = peer_.Packets();
  // Each string request uses command 0x59 and each image request 0x7A, with 100, 100, 1 and 2, 2,
  // 1 names, all carrying time 12.
  const std::pair<uint8_t, size_t> shape[] = {{0x59, 100}, {0x59, 100}, {0x59, 1},
                                              {0x7A, 2},   {0x7A, 2},   {0x7A, 1}};
  for (size_t i = 0; i < 6; ++i) {
    uint32_t time = 0;
    EXPECT_EQ(packets[i].header.command, shape[i].first);
    EXPECT_EQ(RequestNames(packets[i], &time).size(), shape[i].second);
    EXPECT_EQ(time, 12u);
  }
}

// String and image blocks.
std::vector<std::string> Texts(size_t n, const std::string& stem) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

TEST_F(Wire, StringHistoryThroughPlainAndSnappyBlocks) {
  // 130 texts; three of them fill the full 200-byte field, one in each block.
  auto texts = Texts(130, "text ");
  // A string value may fill its whole field: each block form keeps all 200
  // bytes (the last one was once cut).
  for (size_t i : {7, 105, 120}) texts[i] = std::string(VORN_STRING_VALUE_SIZE, char('a' + i % 26));
  // Entry i has time 1000 + 10 * i and status i.
  const auto entries = Entries(texts, 1000, 10);
  const std::span<const dev::PayloadEntry> all(entries);
  // Records 0–99 and 100–108 are encoded with compression and records 109–129 without it.
  const auto snappy = dev::EncodePayloadBlock(kStringKind, all.subspan(0, 100), true);
  const auto small = dev::EncodePayloadBlock(kStringKind, all.subspan(100, 9), true);
  const auto plain = dev::EncodePayloadBlock(kStringKind, all.subspan(109), false);
  ASSERT_EQ(snappy[0], 5);
  // The compressed block must be smaller than 100 raw records, which proves compression actually
  // happened.
  ASSERT_LT(snappy.size(), 100 * kStringKind.record_size);
  peer_.AddAnswer(Concat({BlockPacket(Cmd::kGetStringHist, snappy, true),
                          BlockPacket(Cmd::kGetStringHist, small, true),
                          BlockPacket(Cmd::kGetStringHist, plain)}));
  std::vector<StringValue> out(200);
  int32_t n = 0;
  ASSERT_EQ(GetStringHistRaw(key_, "s", 0, 5000, out.data(), 200, &n), VORN_OK);
  ASSERT_EQ(n, 130);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(Get(out[i].time), 1000u + 10 * i);
    EXPECT_EQ(Get(out[i].status), i);
    EXPECT_EQ(FieldText(out[i].value, sizeof out[i].value), texts[i]);
  }
}

TEST_F(Wire, StringSnapshotsSampleTheRawReply) {
  const std::vector<std::string> texts = {"a", "b", "c"};
  const auto entries = Entries(texts, 0, 15);  // times 0, 15, 30
  const auto block = dev::EncodePayloadBlock(kStringKind, entries, false);
  peer_.AddAnswer(BlockPacket(Cmd::kGetStringHist, block));
  peer_.AddAnswer(BlockPacket(Cmd::kGetStringHist, block));
  StringValue out[8];
  uint32_t n = 0;
  // The samples at 0, 10, 20, 30 and 40 take the latest text at or before each time: a, a, b (from
  // 15), c, c.
  ASSERT_EQ(GetStringHistSnap(key_, "s", 0, 40, 10, out, 8, &n), VORN_OK);
  const char* want[] = {"a", "a", "b", "c", "c"};
  ASSERT_EQ(n, 5u);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(Get(out[i].time), 10 * i);
    EXPECT_STREQ(out[i].value, want[i]);
  }
  int32_t in = 0;
  // The raw snapshot keeps only values exactly on a sample time: 0 and 30, but not 15.
  ASSERT_EQ(GetStringHistSnapRaw(key_, "s", 0, 40, 10, out, 8, &in), VORN_OK);
  ASSERT_EQ(in, 2);
  EXPECT_STREQ(out[0].value, "a");
  EXPECT_STREQ(out[1].value, "c");
  EXPECT_EQ(Get(out[1].time), 30u);
}

TEST_F(Wire, PlainStringBlockOfNineNeeds1872Bytes) {
  const auto texts = Texts(9, "t");
  const auto entries = Entries(texts, 0, 1);
  // The buffer holds nine wire records.
  std::vector<uint8_t> records(9 * kStringKind.record_size);
  WireWriter w(records.data(), records.size());
  for (const auto& e : entries) dev::WritePayloadWireRecord(w, kStringKind, e);
  StringValue out[9];
  int32_t n = 0;
  // The declared length 1872 is 9 × 208, and the block decodes.
  peer_.AddAnswer(BlockPacket(Cmd::kGetStringHist, RawBlock(5, 9, 1872, records)));
  EXPECT_EQ(GetStringHistRaw(key_, "s", 0, 10, out, 9, &n), VORN_OK);
  EXPECT_EQ(n, 9);
  records.pop_back();
  // One byte short of that length, the call fails with -1 and reports 0 records.
  peer_.AddAnswer(BlockPacket(Cmd::kGetStringHist, RawBlock(5, 9, 1871, records)));
  EXPECT_EQ(GetStringHistRaw(key_, "s", 0, 10, out, 9, &n), -1);
  EXPECT_EQ(n, 0);
}

TEST_F(Wire, ImageBlocksOfOneArePlainOfTwoSnappy) {
  const std::vector<std::string> a = {std::string(10000, 'a')};
  const std::vector<std::string> bc = {std::string(10000, 'b'), "ccc"};
  // Even with compression requested, the single 10000-byte image comes out uncompressed: 11 block
  // bytes plus a 10008-byte record. The two-record block compresses below 2000 bytes.
  const auto one = dev::EncodePayloadBlock(kImageKind, Entries(a, 5, 1), true);
  const auto two = dev::EncodePayloadBlock(kImageKind, Entries(bc, 6, 1), true);
  EXPECT_EQ(one.size(), 11u + 10008u);
  EXPECT_LT(two.size(), 2000u);
  peer_.AddAnswer(
      Concat({BlockPacket(Cmd::kGetImageHist, one, true), BlockPacket(Cmd::kGetImageHist, two)}));
  std::vector<ImageValue> out(3);
  int32_t n = 0;
  ASSERT_EQ(GetImageHistRaw(key_, "i", 0, 10, out.data(), 3, &n), VORN_OK);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0].data[9999], 'a');
  EXPECT_EQ(out[1].data[0], 'b');
  EXPECT_EQ(out[2].data[2], 'c');
  EXPECT_EQ(out[2].data[3], 0);
  // The entries for "b" and "ccc" start at time 6 and step by 1, so the third record has time 7.
  EXPECT_EQ(Get(out[2].time), 7u);
}

}  // namespace
}  // namespace vorn::testing
