// Replies that lie: record and byte counts past the body, truncated blocks,
// Snappy buffers that promise more than the expanded block holds, matrix
// answers with more records than names. Nothing may be read past a body or
// written past the caller's array (guard records, and AddressSanitizer in
// CI), every call ends with its documented code, and the connection stays
// usable.
#include <snappy-c.h>

#include <random>
#include <string>
#include <vector>

#include "history_test_util.h"

namespace vorn::testing {
namespace {

// Tests queue raw answers on peer_, and each library call reads the next queued answer.
class Hostile : public HistoryPeerTest {
 protected:
  // The next raw numeric query must get exactly its own answer.
  void ExpectConnectionUsable() {
    // The known-good answer is one plain record carrying value 42. The library must return exactly
    // that record.
    peer_.AddAnswer(BlockPacket(Cmd::kGetHistRaw, NumericBlock({{7, 3, 42}}, false)));
    NumericValue out[1];
    uint32_t n = 0;
    EXPECT_EQ(GetHistRaw(key_, "p", 0, 100, out, 1, &n), VORN_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(Get(out[0].value), 42.0);
    // One connection means no failing reply made the library reconnect.
    EXPECT_EQ(peer_.Connections(), 1u);
  }

  // The answer is a single packet holding the given block. The guarded array detects any record
  // written past capacity.
  int NumericRaw(const std::vector<uint8_t>& block, uint32_t capacity, uint32_t* n) {
    peer_.AddAnswer(BlockPacket(Cmd::kGetHistRaw, block));
    GuardedArray<NumericValue> out(capacity);
    int rc = GetHistRaw(key_, "p", INT32_MIN, INT32_MAX, out.data(), capacity, n);
    EXPECT_TRUE(out.GuardIntact());
    return rc;
  }

  // String reads always offer 200 records, so the only limits come from the block itself.
  int StringRaw(const std::vector<uint8_t>& block, int32_t* n) {
    peer_.AddAnswer(BlockPacket(Cmd::kGetStringHist, block));
    GuardedArray<StringValue> out(200);
    int rc = GetStringHistRaw(key_, "s", INT32_MIN, INT32_MAX, out.data(), out.capacity(), n);
    EXPECT_TRUE(out.GuardIntact());
    return rc;
  }
};

// Record i has time i, status 0 and the text "value", each laid out at kStringKind's fixed record
// size.
std::vector<uint8_t> StringRecords(size_t n) {
  std::vector<uint8_t> bytes(n * kStringKind.record_size);
  WireWriter w(bytes.data(), bytes.size());
  std::string text = "value";
  for (size_t i = 0; i < n; ++i)
    dev::WritePayloadWireRecord(w, kStringKind, {static_cast<int32_t>(i), 0, text});
  return bytes;
}

// The buffer is sized for the worst case before compressing, then cut to the length snappy
// reports.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw) {
  size_t length = snappy_max_compressed_length(raw.size());
  std::vector<uint8_t> out(length);
  EXPECT_EQ(snappy_compress(reinterpret_cast<const char*>(raw.data()), raw.size(),
                            reinterpret_cast<char*>(out.data()), &length),
            SNAPPY_OK);
  out.resize(length);
  return out;
}

// Seven bits per byte, low bits first, with the high bit set while more follow. For example, 300
// becomes 0xAC 0x02.
std::vector<uint8_t> Varint(uint64_t v) {
  std::vector<uint8_t> out;
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(static_cast<uint8_t>(b | (v ? 0x80 : 0)));
  } while (v);
  return out;
}

// A Snappy buffer with its length preamble replaced.
std::vector<uint8_t> WithPreamble(const std::vector<uint8_t>& compressed, uint64_t length) {
  // The old preamble ends at its first byte without the high bit, so skip + 1 is where the
  // compressed data begin.
  size_t skip = 0;
  while (compressed[skip] & 0x80) ++skip;
  std::vector<uint8_t> out = Varint(length);
  out.insert(out.end(), compressed.begin() + static_cast<std::ptrdiff_t>(skip + 1),
             compressed.end());
  return out;
}

std::vector<uint8_t> Type5(uint32_t records, const std::vector<uint8_t>& data) {
  // The byte count is cut to 16 bits, which all the bodies built here fit within.
  return RawBlock(5, records, static_cast<uint16_t>(data.size()), data);
}

TEST_F(Hostile, NumericCountsPastTheBodyAreBadReplies) {
  const auto plain = NumericBlock(Ramp(0, 1, 3), false);
  const auto packed = NumericBlock(Ramp(0, 1, 50), true);
  // The bytes after the first 11 are used as the block's data, so each case can wrap them in a
  // head with different counts.
  const std::vector<uint8_t> packed_data(packed.begin() + 11, packed.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"plain record count 4 over 3 records",
       RawBlock(4, 4, 0, std::vector<uint8_t>(plain.begin() + 11, plain.end()))},
      {"plain record count 2^32-1",
       RawBlock(4, UINT32_MAX, 0, std::vector<uint8_t>(plain.begin() + 11, plain.end()))},
      {"byte count one past the body",
       RawBlock(5, 50, static_cast<uint16_t>(packed_data.size() + 1), packed_data)},
      {"head cut after the record count", {4, 3, 0, 0, 0}},
      {"head cut before the byte count", {5, 50, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // n starts at 9, so each case also shows that a bad reply sets the count back to 0.
    uint32_t n = 9;
    EXPECT_EQ(NumericRaw(c.block, 100, &n), VORN_E_BAD_REPLY) << c.what;
    EXPECT_EQ(n, 0u) << c.what;
  }
  ExpectConnectionUsable();
}

// More than 1000 announced records are refused for a Basic Data block even when the caller offers
// room for 2000.
TEST_F(Hostile, BasicDataBlockAnnouncingMoreThan1000Records) {
  const auto packed = NumericBlock(Ramp(0, 1, 50), true);
  const std::vector<uint8_t> data(packed.begin() + 11, packed.end());
  uint32_t n = 0;
  EXPECT_EQ(NumericRaw(Type5(1001, data), 2000, &n), VORN_E_BD_TOO_MANY_RECORDS);
  EXPECT_EQ(NumericRaw(Type5(UINT32_MAX, data), 2000, &n), VORN_E_BD_TOO_MANY_RECORDS);
  ExpectConnectionUsable();
}

TEST_F(Hostile, EveryTruncationOfABasicDataBlockStaysInside) {
  // The byte count agrees with the shorter body: the decoder reads zeros
  // past the data, and the call returns either records or a decoder code.
  const auto packed = NumericBlock(Ramp(0, 7, 40), true);
  const std::vector<uint8_t> data(packed.begin() + 11, packed.end());
  // Every prefix of the compressed data is tried, from empty up to one byte short. Only the kind
  // of outcome and the bound on n are checked, not which records arrive.
  for (size_t len = 0; len < data.size(); ++len) {
    uint32_t n = 0;
    const int rc =
        NumericRaw(Type5(40, std::vector<uint8_t>(data.begin(), data.begin() + len)), 40, &n);
    EXPECT_TRUE(rc == VORN_OK || rc == VORN_E_CAPACITY || (rc < 0 && rc > -1000))
        << len << ": " << rc;
    EXPECT_LE(n, 40u);
  }
  ExpectConnectionUsable();
}

TEST_F(Hostile, SnappyBlocksThatWouldPassTheExpandedBlock) {
  const auto two = Compress(StringRecords(12));
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int want;
  } cases[] = {
      {"preamble past the 100-record block", Type5(12, WithPreamble(two, 101 * 208)),
       VORN_E_SNAPPY_BUFFER_TOO_SMALL},
      {"preamble of 4 GiB", Type5(12, WithPreamble(two, 0xFFFFFFFFu)),
       VORN_E_SNAPPY_BUFFER_TOO_SMALL},
      {"more records than the block holds", Type5(101, Compress(StringRecords(101))),
       VORN_E_SNAPPY_BUFFER_TOO_SMALL},
      {"preamble shorter than the records", Type5(13, two), VORN_E_SNAPPY_BUFFER_TOO_SMALL},
      {"preamble promising more than the data give", Type5(12, WithPreamble(two, 13 * 208)),
       VORN_E_SNAPPY_INVALID_INPUT},
      {"data that are not Snappy", Type5(12, {0xC0, 0x13, 0xFF, 0xFF, 0xFF, 0xFF}),
       VORN_E_SNAPPY_INVALID_INPUT},
      {"preamble running past the data", Type5(12, {0x80, 0x80}), -1},
      {"preamble of six bytes", Type5(12, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), -1},
      {"no data at all", Type5(12, {}), -1},
      {"plain form one byte short", Type5(9, std::vector<uint8_t>(9 * 208 - 1)), -1},
      {"plain records past the body", RawBlock(4, 3, 0, StringRecords(2)), VORN_E_BAD_REPLY},
  };
  for (const Case& c : cases) {
    // n starts at 5, so every refusal must also set the count to 0.
    int32_t n = 5;
    EXPECT_EQ(StringRaw(c.block, &n), c.want) << c.what;
    EXPECT_EQ(n, 0) << c.what;
  }
  ExpectConnectionUsable();
}

TEST_F(Hostile, SnappyOutputBeyondTheRecordsIsIgnored) {
  // Thirteen records' worth announced and expanded, twelve records claimed.
  int32_t n = 0;
  EXPECT_EQ(StringRaw(Type5(12, Compress(StringRecords(13))), &n), VORN_OK);
  EXPECT_EQ(n, 12);
}

TEST_F(Hostile, ExpansionFailureAfterGoodBlocksKeepsTheirRecords) {
  // The first two packets carry the more flag. The second block fails to expand, so only the first
  // block's 12 records count. The third packet still has to be drained for ExpectConnectionUsable
  // to pass.
  peer_.AddAnswer(
      Concat({BlockPacket(Cmd::kGetStringHist, Type5(12, Compress(StringRecords(12))), true),
              BlockPacket(Cmd::kGetStringHist, Type5(12, {0xC0, 0x13, 0xFF}), true),
              BlockPacket(Cmd::kGetStringHist, Type5(12, Compress(StringRecords(12))))}));
  std::vector<StringValue> out(40);
  int32_t n = 0;
  EXPECT_EQ(GetStringHistRaw(key_, "s", 0, 100, out.data(), 40, &n), VORN_E_SNAPPY_INVALID_INPUT);
  EXPECT_EQ(n, 12);
  ExpectConnectionUsable();
}

TEST_F(Hostile, ImageRecordsStayInsideTheirArray) {
  // The filler bytes make any record copied out of bounds stand out from zeroed memory.
  std::vector<uint8_t> records(2 * kImageKind.record_size, 0xEE);
  // Two plain image records announced as three.
  peer_.AddAnswer(BlockPacket(Cmd::kGetImageHist, RawBlock(4, 3, 0, records)));
  std::vector<ImageValue> out(
      2);  // exactly the capacity: AddressSanitizer sees any write behind it
  int32_t n = 0;
  EXPECT_EQ(GetImageHistRaw(key_, "i", INT32_MIN, INT32_MAX, out.data(), 2, &n), VORN_E_BAD_REPLY);
  EXPECT_EQ(n, 0);
  // Six images in one Snappy block, which holds five.
  peer_.AddAnswer(
      BlockPacket(Cmd::kGetImageHist, Type5(6, Compress(std::vector<uint8_t>(6 * 10008, 1)))));
  EXPECT_EQ(GetImageHistRaw(key_, "i", INT32_MIN, INT32_MAX, out.data(), 2, &n),
            VORN_E_SNAPPY_BUFFER_TOO_SMALL);
  ExpectConnectionUsable();
}

TEST_F(Hostile, MatrixAnswersThatLie) {
  const char* names[] = {"a", "b"};
  // Record i carries time i + 1, value 1.5 and status 1. Asking for records larger than count
  // makes the body longer than announced, and the reverse makes it shorter.
  auto numeric = [](uint16_t count, size_t records) {
    return ReplyPacket(Cmd::kGetHistMatrix, 0, count, BuildBody([&](WireWriter& w) {
                         for (size_t i = 0; i < records; ++i) {
                           w.U32(static_cast<uint32_t>(i + 1));
                           w.F64(1.5);
                           w.U16(1);
                         }
                       }));
  };
  const auto two_packet = numeric(2, 2);
  // The body of a valid two-record packet, without its header, becomes the first packet of a split
  // answer.
  const std::vector<uint8_t> two_records(two_packet.begin() + kHeaderSize, two_packet.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;
  } cases[] = {
      {"three records for two names", numeric(3, 3)},
      {"two records, then one more in a second packet",
       Concat({ReplyPacket(Cmd::kGetHistMatrix, 0, 2, two_records, true), numeric(1, 1)})},
      {"count past the body", numeric(2, 1)},
  };
  // Every lie must be reported as a bad reply without writing past the two-record array.
  for (const Case& c : cases) {
    peer_.AddAnswer(c.answer);
    GuardedArray<NumericValue> out(2);
    EXPECT_EQ(GetHistMatrix(key_, names, 0, out.data(), 2), VORN_E_BAD_REPLY) << c.what;
    EXPECT_TRUE(out.GuardIntact()) << c.what;
  }

  // Each record is time 9, a 16-bit length, at most present bytes of data and status 2. When
  // present is less than length, the body ends before the announced data.
  auto payload = [](Cmd cmd, uint16_t count, const std::vector<size_t>& lengths, size_t present) {
    return ReplyPacket(cmd, 0, count, BuildBody([&](WireWriter& w) {
                         for (size_t length : lengths) {
                           w.U32(9);
                           w.U16(static_cast<uint16_t>(length));
                           w.Zeros(std::min(length, present));
                           w.U16(2);
                         }
                       }));
  };
  struct PayloadCase {
    const char* what;
    Cmd cmd;
    std::vector<uint8_t> answer;
    int want;
  } payload_cases[] = {
      {"string: three records for two names", Cmd::kGetStringHistMatrix,
       payload(Cmd::kGetStringHistMatrix, 3, {1, 1, 1}, 1), VORN_E_BAD_REPLY},
      {"string: length past the body", Cmd::kGetStringHistMatrix,
       payload(Cmd::kGetStringHistMatrix, 1, {500}, 10), VORN_E_BAD_REPLY},
      {"string: text longer than the field", Cmd::kGetStringHistMatrix,
       payload(Cmd::kGetStringHistMatrix, 2, {300, 200}, 300), VORN_OK},
      {"image: three records for two names", Cmd::kGetImageHistMatrix,
       payload(Cmd::kGetImageHistMatrix, 3, {1, 1, 1}, 1), VORN_E_BAD_REPLY},
      {"image: data longer than the field", Cmd::kGetImageHistMatrix,
       payload(Cmd::kGetImageHistMatrix, 2, {12000, 10000}, 12000), VORN_OK},
  };
  for (const PayloadCase& c : payload_cases) {
    peer_.AddAnswer(c.answer);
    if (c.cmd == Cmd::kGetStringHistMatrix) {
      GuardedArray<StringValue> out(2);
      EXPECT_EQ(GetStringHistMatrix(key_, names, 0, out.data(), 2), c.want) << c.what;
      EXPECT_TRUE(out.GuardIntact()) << c.what;
      // For texts longer than the field, the call succeeds. The last byte of each field must be 0,
      // and the second record's status must still read 2, which shows the reader stepped over all
      // 300 announced bytes.
      if (c.want == VORN_OK) {
        EXPECT_EQ(out[0].value[199], 0);
        EXPECT_EQ(out[1].value[199], 0);
        EXPECT_EQ(Get(out[1].status), 2);
      }
    } else {
      GuardedArray<ImageValue> out(2);
      EXPECT_EQ(GetImageHistMatrix(key_, names, 0, out.data(), 2), c.want) << c.what;
      EXPECT_TRUE(out.GuardIntact()) << c.what;
    }
  }
  ExpectConnectionUsable();
}

TEST_F(Hostile, RandomBodiesNeverEscapeTheirBuffers) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    // Bodies are up to 299 random bytes whose first byte is forced to 4 or 5, so the reader gets
    // past the type check. Rounds alternate between numeric and string reads, and return codes are
    // ignored: only the count bounds and the guards are checked.
    std::vector<uint8_t> body(rng() % 300);
    for (uint8_t& b : body) b = static_cast<uint8_t>(rng());
    if (!body.empty()) body[0] = static_cast<uint8_t>(4 + rng() % 2);
    const bool strings = round % 2 == 1;
    if (strings) {
      int32_t n = 0;
      StringRaw(body, &n);
      EXPECT_LE(n, 200);
    } else {
      uint32_t n = 0;
      NumericRaw(body, 50, &n);
      EXPECT_LE(n, 50u);
    }
  }
  ExpectConnectionUsable();
}

// A receiver that asks to stop after the first batch.
int32_t VORN_CALL StopAtOnce(void* context, const NumericValue*, uint32_t count) {
  *static_cast<uint32_t*>(context) += count;
  // Returning 1 asks the call to stop after the first batch. The counter in context keeps the
  // number of records delivered.
  return 1;
}

TEST_F(Hostile, RawEachStoppedIgnoresWhatTheServerSaysOfTheRest) {
  // Once the host stopped, a later packet's status (a failure, or -1004) is
  // read past like its records: the call succeeds and the next one gets its
  // own answer.
  for (int16_t status : {int16_t{-17}, int16_t{VORN_E_CAPACITY}, int16_t{VORN_E_TRANSPORT}}) {
    // The first packet holds two records, the second only a status, and the third one more record.
    // Exactly 2 records must arrive before the stop.
    SCOPED_TRACE(status);
    peer_.AddAnswer(
        Concat({BlockPacket(Cmd::kGetHistRaw, NumericBlock({{5, 0, 1}, {6, 0, 2}}, false), true),
                BlockPacket(Cmd::kGetHistRaw, {}, true, status),
                BlockPacket(Cmd::kGetHistRaw, NumericBlock({{8, 0, 3}}, false))}));
    uint32_t received = 0;
    EXPECT_EQ(VornGetHistRawEach(key_, "p", 0, 100, &StopAtOnce, &received), VORN_OK);
    EXPECT_EQ(received, 2u);
    ExpectConnectionUsable();
  }
}

}  // namespace
}  // namespace vorn::testing
