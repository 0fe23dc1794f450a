// Value writes on the wire, byte for byte, against the scripted peer: packet
// splits, headers, bodies, refusals before anything is sent, and the
// request/reply update and delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/scripted_peer.h"
#include "support/wait_until.h"
#include "transport/proxy.h"

namespace vorn::testing {
namespace {

// kPoint is the name used by every single-name write, and every packet of such a write is expected
// to repeat it.
constexpr char kPoint[] = "plant.unit1.flow";

// Each test gets a key connected to a ScriptedPeer. The tests read what the library sent from the
// peer's recorded packets, and queue the peer's answers with AddAnswer.
class ValueWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitCommunicationKey(&key_, 0, "", 0), VORN_OK);
    ASSERT_EQ(ConnectToServer(key_, "127.0.0.1", peer_.port()), VORN_OK);
  }
  void TearDown() override { DisposeKey(key_); }

  ScriptedPeer peer_;
  uint32_t key_ = 0;
};

// Checks the header of a streamed packet: command, protocol mark, record
// count, status and reserved 0, length = bytes, more flag 0, reply flag 0.
void ExpectStreamedHeader(const Packet& p, Cmd c, uint16_t count, uint8_t reply = 0) {
  EXPECT_EQ(p.header.command, static_cast<uint8_t>(c));
  EXPECT_EQ(p.header.mark, kProtocolMark);
  EXPECT_EQ(p.header.count, count);
  EXPECT_EQ(p.header.status, 0);
  EXPECT_EQ(p.header.reserved, 0);
  // The length field counts the whole packet including the 12-byte header, not just the body. In
  // the pinned test a packet with an 18-byte body carries length 30.
  EXPECT_EQ(p.header.length, p.bytes.size());
  EXPECT_EQ(p.header.more, 0);
  EXPECT_EQ(p.header.reply, reply);
}

// Test records: deterministic, with the edge cases inside (an empty string
// value, one that fills its field without a NUL, names of different lengths).
NumericValue Numeric(uint32_t i) {
  // Records vary per index: times start at 1700000000, values run from -7 upward through
  // negatives, and statuses are i*3 truncated to 16 bits.
  return NumericValue{1700000000u + i, i * 0.5 - 7, static_cast<uint16_t>(i * 3)};
}
// Names repeat with a period of 35 and range from 2 to 6 characters. For example, 12 gives "p5xx",
// because 12 % 7 is 5 and 12 % 5 is 2.
std::string NameOf(uint32_t i) { return "p" + std::to_string(i % 7) + std::string(i % 5, 'x'); }

StringValue String(uint32_t i) {
  StringValue v{};
  v.time = 1700000000u + i;
  v.status = static_cast<uint16_t>(i);
  // Record 0 is empty too, since 0 % 50 is 0. Record 1 is the only one with an unterminated field.
  if (i == 1) {
    std::memset(v.value, 'z', sizeof v.value);  // no NUL: cut to 199
  } else if (i % 50 != 0) {                     // every 50th is empty
    std::snprintf(v.value, sizeof v.value, "text %u", i);
  }
  return v;
}
std::string ExpectedText(uint32_t i) {
  StringValue v = String(i);
  // The expected text is read from the field with a limit of its size less one, which matches the
  // cut to 199 characters for record 1 and stops at the terminator for all others.
  return std::string(FieldText(v.value, sizeof v.value - 1));
}

void FillImage(ImageValue* v, uint32_t i) {
  v->time = 1700000000u + i;
  v->status = static_cast<uint16_t>(i);
  // The byte pattern is shifted by i, so a record sent in place of its neighbour fails the memcmp.
  for (size_t j = 0; j < sizeof v->data; ++j) v->data[j] = static_cast<uint8_t>((i + j) % 251);
}

std::vector<MultiPointValue> MultiPoints(uint32_t n) {
  std::vector<MultiPointValue> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(v[i].name, sizeof v[i].name, "%s", NameOf(i).c_str());
    v[i].value = Numeric(i);
  }
  return v;
}
std::vector<NumericValue> Numerics(uint32_t n) {
  std::vector<NumericValue> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = Numeric(i);
  return v;
}
std::vector<MultiStringPointValue> MultiStrings(uint32_t n) {
  std::vector<MultiStringPointValue> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(v[i].name, sizeof v[i].name, "%s", NameOf(i).c_str());
    v[i].value = String(i);
  }
  return v;
}
std::vector<StringValue> Strings(uint32_t n) {
  std::vector<StringValue> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = String(i);
  return v;
}
std::vector<MultiImagePointValue> MultiImages(uint32_t n) {
  std::vector<MultiImagePointValue> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(v[i].name, sizeof v[i].name, "%s", NameOf(i).c_str());
    FillImage(&v[i].value, i);
  }
  return v;
}
std::vector<ImageValue> Images(uint32_t n) {
  std::vector<ImageValue> v(n);
  for (uint32_t i = 0; i < n; ++i) FillImage(&v[i], i);
  return v;
}

// Reads one record's value from a body and compares it with record i.
// (Fields of the packed records are copied out before comparing: a reference
// to a packed double is misaligned.)
void CheckNumeric(WireReader& r, uint32_t i) {
  NumericValue want = Numeric(i);
  const uint32_t time = want.time;
  const double value = want.value;
  const uint16_t status = want.status;
  EXPECT_EQ(r.U32(), time);
  EXPECT_EQ(r.F64(), value);
  EXPECT_EQ(r.U16(), status);
}
void CheckString(WireReader& r, uint32_t i) {
  EXPECT_EQ(r.U32(), 1700000000u + i);
  EXPECT_EQ(r.Str(), ExpectedText(i)) << "record " << i;
  EXPECT_EQ(r.U16(), static_cast<uint16_t>(i));
}
void CheckImage(WireReader& r, uint32_t i) {
  ImageValue want;
  FillImage(&want, i);
  const uint32_t time = want.time;
  const uint16_t status = want.status;
  EXPECT_EQ(r.U32(), time);
  // Take returning null would mean the body is too short. The ASSERT stops the check before memcmp
  // would read through a null pointer.
  const uint8_t* data = r.Take(sizeof want.data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, want.data, sizeof want.data), 0) << "record " << i;
  EXPECT_EQ(r.U16(), status);
}

// One SplitCase per streamed export: its command, the total record count and the records expected
// in each packet, which must sum to count. single marks writes that carry the name once at the
// front of each packet instead of before every record.
struct SplitCase {
  const char* name;
  Cmd command;
  uint32_t count;
  std::vector<uint16_t> split;                 // records per packet
  bool single;                                 // one name per packet, first
  std::function<int32_t(uint32_t key)> write;  // the export under test
  std::function<void(WireReader&, uint32_t)> check;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SplitCase>& SplitCases() {
  // The record vectors are created once and never freed. The lambdas below can use them without
  // capturing anything, because they have static storage, and they stay valid for every
  // instantiated test.
  static const auto* multi = new std::vector<MultiPointValue>(MultiPoints(250));
  static const auto* numerics = new std::vector<NumericValue>(Numerics(4000));
  static const auto* multi_strings = new std::vector<MultiStringPointValue>(MultiStrings(130));
  static const auto* strings = new std::vector<StringValue>(Strings(300));
  static const auto* multi_images = new std::vector<MultiImagePointValue>(MultiImages(5));
  static const auto* images = new std::vector<ImageValue>(Images(5));
  // The expected splits are 112+112+26 for 250 multi-point records, 1699+1699+602 for 4000
  // single-point records, 58+58+14 for 130 multi-string records, 114+114+72 for 300 string records
  // and 2+2+1 for 5 images. The BigData variants split exactly like the plain ones.
  static const std::vector<SplitCase> cases = {
      {"SendMultiPoint",
       Cmd::kSendMultiPoint,
       250,
       {112, 112, 26},
       false,
       [](uint32_t k) { return SendMultiPoint(k, multi->data(), 250); },
       CheckNumeric},
      {"SendMultiPointBigData",
       Cmd::kSendMultiPoint,
       250,
       {112, 112, 26},
       false,
       [](uint32_t k) { return SendMultiPointBigData(k, multi->data(), 250); },
       CheckNumeric},
      {"InitMultiPoint",
       Cmd::kInitMultiPoint,
       250,
       {112, 112, 26},
       false,
       [](uint32_t k) { return InitMultiPoint(k, multi->data(), 250); },
       CheckNumeric},
      {"InitMultiPointBigData",
       Cmd::kInitMultiPoint,
       250,
       {112, 112, 26},
       false,
       [](uint32_t k) { return InitMultiPointBigData(k, multi->data(), 250); },
       CheckNumeric},
      {"SendSinglePoint",
       Cmd::kSendSinglePoint,
       4000,
       {1699, 1699, 602},
       true,
       [](uint32_t k) { return SendSinglePoint(k, kPoint, numerics->data(), 4000); },
       CheckNumeric},
      {"SendMultiStringPoint",
       Cmd::kSendMultiStringPoint,
       130,
       {58, 58, 14},
       false,
       [](uint32_t k) { return SendMultiStringPoint(k, multi_strings->data(), 130); },
       CheckString},
      {"SendSingleStringPoint",
       Cmd::kSendSingleStringPoint,
       300,
       {114, 114, 72},
       true,
       [](uint32_t k) { return SendSingleStringPoint(k, kPoint, strings->data(), 300); },
       CheckString},
      {"UpdateStringPointData",
       Cmd::kUpdateStringPointData,
       300,
       {114, 114, 72},
       true,
       [](uint32_t k) { return UpdateStringPointData(k, kPoint, strings->data(), 300); },
       CheckString},
      {"SendMultiImagePoint",
       Cmd::kSendMultiImagePoint,
       5,
       {2, 2, 1},
       false,
       [](uint32_t k) { return SendMultiImagePoint(k, multi_images->data(), 5); },
       CheckImage},
      {"SendSingleImagePoint",
       Cmd::kSendSingleImagePoint,
       5,
       {2, 2, 1},
       true,
       [](uint32_t k) { return SendSingleImagePoint(k, kPoint, images->data(), 5); },
       CheckImage},
      {"UpdateImagePointData",
       Cmd::kUpdateImagePointData,
       5,
       {2, 2, 1},
       true,
       [](uint32_t k) { return UpdateImagePointData(k, kPoint, images->data(), 5); },
       CheckImage},
  };
  return cases;
}

class StreamedSplit : public ValueWireTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(StreamedSplit, PacketsSplitHeadersAndBodies) {
  const SplitCase& c = GetParam();
  // These writes are streamed and nothing answers them, so the test waits for the peer to have the
  // expected number of packets.
  ASSERT_EQ(c.write(key_), VORN_OK);
  ASSERT_TRUE(peer_.WaitForPackets(c.split.size()));
  std::vector<Packet> packets = peer_.Packets();
  ASSERT_EQ(packets.size(), c.split.size());
  // index runs across packets, so the records of packet k continue where packet k-1 ended, and the
  // final check proves none was lost or repeated.
  uint32_t index = 0;
  for (size_t k = 0; k < packets.size(); ++k) {
    SCOPED_TRACE("packet " + std::to_string(k));
    ExpectStreamedHeader(packets[k], c.command, c.split[k]);
    WireReader r(packets[k].body.data(), packets[k].body.size());
    if (c.single) {
      EXPECT_EQ(r.Str(), kPoint);  // every packet repeats the name
    }
    for (uint16_t i = 0; i < c.split[k]; ++i, ++index) {
      if (!c.single) {
        EXPECT_EQ(r.Str(), NameOf(index));
      }
      c.check(r, index);
    }
    // A reader that is still ok and has no bytes left proves each body holds exactly the records
    // its header counts.
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u) << "bytes behind the last record";
  }
  EXPECT_EQ(index, c.count);
}

// Each instantiated test is named after its case, for example
// AllStreamedWrites/StreamedSplit.SendSinglePoint/... .
INSTANTIATE_TEST_SUITE_P(AllStreamedWrites, StreamedSplit, ::testing::ValuesIn(SplitCases()),
                         [](const ::testing::TestParamInfo<SplitCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(ValueWireTest, PinnedBytesOfTheSmallestPackets) {
  MultiPointValue m{};
  std::strcpy(m.name, "ab");
  // Each field has distinct bytes, so the pinned stream shows byte order: time 0x01020304 is
  // expected as 04 03 02 01.
  m.value = NumericValue{0x01020304, 1.5, 0x0506};
  StringValue s{};  // empty text: length 0, no bytes
  s.time = 0x0A0B0C0D;
  s.status = 0x0102;
  // Expected lengths: 12 header + 4 name + 4 time + 8 value + 2 status = 30 for the numeric
  // packet, and 12 + 4 + 4 + 2 + 2 = 24 for the string packet, whose empty text is only a zero
  // length.
  ASSERT_EQ(SendMultiPoint(key_, &m, 1), VORN_OK);
  ASSERT_EQ(SendSingleStringPoint(key_, "ab", &s, 1), VORN_OK);
  ASSERT_TRUE(peer_.WaitForPackets(2));
  // clang-format off
  EXPECT_EQ(peer_.RawStream(0),
            (std::vector<uint8_t>{
                0x36, 0x4E, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 30, 0x00, 0x00, 0x00,  // header
                0x02, 0x00, 'a', 'b',                                                 // name
                0x04, 0x03, 0x02, 0x01,                                               // time
                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,                       // 1.5
                0x06, 0x05,                                                           // status
                0x53, 0x4E, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 24, 0x00, 0x00, 0x00,  // header
                0x02, 0x00, 'a', 'b',                                                 // name
                0x0D, 0x0C, 0x0B, 0x0A,                                               // time
                0x00, 0x00,                                                           // ""
                0x02, 0x01,                                                           // status
            }));
  // clang-format on
}

TEST(ValueWritesFrame, CountZeroFirstThenNotStarted) {
  uint32_t key = 0;
  // The key exists but never connects, so each write that gets past argument checks meets the
  // not-started state.
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);  // never connected
  NumericValue v{};
  MultiPointValue m{};
  StringValue s{};
  MultiStringPointValue ms{};
  // Static storage keeps the image records off the stack. They are never read, since no call here
  // gets to send.
  static ImageValue img{};
  static MultiImagePointValue mi{};
  struct Case {
    const char* name;
    std::function<int32_t(uint16_t count)> call;
  } cases[] = {
      {"SendSinglePoint", [&](uint16_t n) { return SendSinglePoint(key, kPoint, &v, n); }},
      {"SendMultiPoint", [&](uint16_t n) { return SendMultiPoint(key, &m, n); }},
      {"SendMultiPointBigData", [&](uint16_t n) { return SendMultiPointBigData(key, &m, n); }},
      {"InitMultiPoint", [&](uint16_t n) { return InitMultiPoint(key, &m, n); }},
      {"InitMultiPointBigData", [&](uint16_t n) { return InitMultiPointBigData(key, &m, n); }},
      {"UpdatePointData", [&](uint16_t n) { return UpdatePointData(key, kPoint, &v, n); }},
      {"UpdateBigPointData", [&](uint16_t n) { return UpdateBigPointData(key, kPoint, &v, n); }},
      {"SendMultiStringPoint", [&](uint16_t n) { return SendMultiStringPoint(key, &ms, n); }},
      {"SendSingleStringPoint",
       [&](uint16_t n) { return SendSingleStringPoint(key, kPoint, &s, n); }},
      {"UpdateStringPointData",
       [&](uint16_t n) { return UpdateStringPointData(key, kPoint, &s, n); }},
      {"SendMultiImagePoint", [&](uint16_t n) { return SendMultiImagePoint(key, &mi, n); }},
      {"SendSingleImagePoint",
       [&](uint16_t n) { return SendSingleImagePoint(key, kPoint, &img, n); }},
      {"UpdateImagePointData",
       [&](uint16_t n) { return UpdateImagePointData(key, kPoint, &img, n); }},
  };
  // A count of 0 returns VORN_OK before the connection state is looked at, while a count of 1
  // reports not started.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(0), VORN_OK) << c.name;
    EXPECT_EQ(c.call(1), VORN_E_NOT_STARTED) << c.name;
  }
  // SendData with zero bytes reports not started on this unconnected key, whereas on a connected
  // key it returns VORN_OK.
  EXPECT_EQ(SendData(key, nullptr, 0), VORN_E_NOT_STARTED);
  EXPECT_EQ(DeletePointData(key, kPoint, 1, 2), VORN_E_NOT_STARTED);
  ASSERT_EQ(DisposeKey(key), VORN_OK);
  // After DisposeKey the same number is no longer a key, and the error changes to VORN_E_KEY.
  EXPECT_EQ(SendSinglePoint(key, kPoint, &v, 1), VORN_E_KEY);
}

TEST_F(ValueWireTest, NamesThatDoNotFitAreRefusedBeforeAnythingIsBuffered) {
  std::vector<MultiPointValue> records = MultiPoints(250);
  // The very last record's name fills its field without a NUL: a cut name
  // would write to another point.
  std::memset(records.back().name, 'n', sizeof records.back().name);
  // The bad name is in the 250th record, which would go in the third packet. Only the one packet
  // received at the end proves the first 224 valid records were not sent either.
  EXPECT_EQ(SendMultiPoint(key_, records.data(), 250), VORN_E_INVALID_ARGUMENT);
  std::vector<MultiStringPointValue> strings = MultiStrings(3);
  std::memset(strings[2].name, 'n', sizeof strings[2].name);
  EXPECT_EQ(SendMultiStringPoint(key_, strings.data(), 3), VORN_E_INVALID_ARGUMENT);
  std::string long_name(VORN_NAME_SIZE, 'n');  // 200 characters: no room for the NUL
  NumericValue v = Numeric(0);
  EXPECT_EQ(SendSinglePoint(key_, long_name.c_str(), &v, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(UpdatePointData(key_, long_name.c_str(), &v, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(DeletePointData(key_, long_name.c_str(), 1, 2), VORN_E_INVALID_ARGUMENT);
  // Null names, records or data are refused with the same code as names that are too long.
  EXPECT_EQ(SendSinglePoint(key_, nullptr, &v, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(SendSinglePoint(key_, kPoint, nullptr, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(SendMultiPoint(key_, nullptr, 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(SendData(key_, nullptr, 1), VORN_E_INVALID_ARGUMENT);
  // 199 characters fit; nothing of the refused writes was kept to go with it.
  std::string longest(VORN_NAME_SIZE - 1, 'n');
  ASSERT_EQ(SendSinglePoint(key_, longest.c_str(), &v, 1), VORN_OK);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  std::vector<Packet> packets = peer_.Packets();
  ASSERT_EQ(packets.size(), 1u);
  ExpectStreamedHeader(packets[0], Cmd::kSendSinglePoint, 1);
  // The single packet's size is 12 header + 2 name length + 199 name + 14 record (4 time, 8 value,
  // 2 status).
  EXPECT_EQ(packets[0].bytes.size(), 12u + 2 + 199 + 14);
}

TEST_F(ValueWireTest, MultiPointNamesOf199CharactersOutgrowTheEstimateSafely) {
  // Each record travels as 2 + 199 + 14 = 215 bytes, one more than the 214 it
  // is estimated at. Enough of them to fill the buffer several times.
  std::vector<MultiPointValue> records(20000);
  for (uint32_t i = 0; i < records.size(); ++i) {
    std::memset(records[i].name, 'a' + i % 26, VORN_NAME_SIZE - 1);
    records[i].value = Numeric(i);
  }
  ASSERT_EQ(SendMultiPointBigData(key_, records.data(), 20000), VORN_OK);
  // This rounds up: 20000 records at 112 per packet make 178 full packets and one of 64, so 179.
  const size_t packets = (20000 + 111) / 112;
  auto is_confirmation = [](const Packet& p) {
    return p.header.command == static_cast<uint8_t>(Cmd::kPerformanceCheck);
  };
  // Confirmation requests can appear between the write packets, so they are left out when counting
  // whether all write packets have arrived.
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<Packet> all = peer_.Packets();
    return all.size() - std::count_if(all.begin(), all.end(), is_confirmation) >= packets;
  }));
  uint32_t index = 0;
  int confirmations = 0;
  // index runs across all write packets in order, and confirmations are skipped without advancing
  // it.
  for (const Packet& p : peer_.Packets()) {
    if (is_confirmation(p)) {
      // Once a buffer's worth is unconfirmed the proxy asks the server to
      // confirm: a bare request between two write packets.
      EXPECT_EQ(p.bytes.size(), kHeaderSize);
      EXPECT_EQ(p.header.reply, 1);
      ++confirmations;
      continue;
    }
    WireReader r(p.body.data(), p.body.size());
    for (uint16_t i = 0; i < p.header.count; ++i, ++index) {
      ASSERT_EQ(r.Str(), std::string(VORN_NAME_SIZE - 1, 'a' + index % 26));
      CheckNumeric(r, index);
    }
    // Even with records one byte larger than estimated, each body ends exactly after its last
    // counted record.
    ASSERT_EQ(r.remaining(), 0u);
  }
  EXPECT_EQ(index, 20000u);
  EXPECT_GE(confirmations, 1);
}

// Ready-made packets of exactly `total` bytes: full 65535-byte packets and
// one shorter one, all streamed single-point writes.
std::vector<uint8_t> ReadyMadePackets(size_t total) {
  std::vector<uint8_t> out;
  while (out.size() < total) {
    // If the rest after this packet would be 1 to 15 bytes, this packet gives up 16, so the last
    // one is at least a header and the name "ab". For example, 65540 bytes left gives 65519 here
    // and 21 for the last.
    size_t size = std::min<size_t>(kMaxPacketSize, total - out.size());
    if (total - out.size() - size != 0 && total - out.size() - size < 16) size -= 16;
    std::vector<uint8_t> body = BuildBody([&](WireWriter& w) {
      w.Str("ab");
      // The body is 2 bytes of length and 2 of name, then zeros, so header plus body comes to
      // exactly size bytes.
      w.Zeros(size - kHeaderSize - 4);
    });
    std::vector<uint8_t> p = MakePacket(0x37, 0, 0, 0, body, 0);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

TEST_F(ValueWireTest, SendDataUpToTheWholeBufferAndNotAByteMore) {
  std::vector<uint8_t> bytes = ReadyMadePackets(kSendBufferSize);
  ASSERT_EQ(bytes.size(), kSendBufferSize);
  bytes.push_back(0);
  // One byte over the buffer and the largest count are both refused. Exactly a full buffer is
  // accepted.
  EXPECT_EQ(SendData(key_, bytes.data(), kSendBufferSize + 1), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(SendData(key_, bytes.data(), UINT32_MAX), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(SendData(key_, bytes.data(), kSendBufferSize), VORN_OK);
  // A buffer's worth sent asks for a confirmation right behind it.
  ASSERT_TRUE(peer_.WaitForBytes(kSendBufferSize + kHeaderSize));
  EXPECT_EQ(SendData(key_, nullptr, 0), VORN_OK);  // nothing waits: nothing to send
  std::vector<uint8_t> raw = peer_.RawStream(0);
  // The extra byte is dropped and one bare confirmation request is appended: the expected stream
  // is the data untouched followed by that request.
  bytes.pop_back();
  std::vector<uint8_t> confirmation = MakePacket(0x47, 1, 0, 0, {}, 1);
  bytes.insert(bytes.end(), confirmation.begin(), confirmation.end());
  EXPECT_EQ(raw, bytes);
}

TEST_F(ValueWireTest, UpdatePointDataOneAnsweredRequestPerPacket) {
  std::vector<NumericValue> values = Numerics(4000);
  ASSERT_EQ(UpdateBigPointData(key_, kPoint, values.data(), 4000), VORN_OK);
  // No wait is needed here: each update packet waits for its answer, so all three are recorded by
  // the time the call returns.
  std::vector<Packet> packets = peer_.Packets();
  ASSERT_EQ(packets.size(), 3u);
  const uint16_t split[] = {1699, 1699, 602};
  uint32_t index = 0;
  for (size_t k = 0; k < 3; ++k) {
    // 0x45 expects an answer although its reply flag is 0.
    ExpectStreamedHeader(packets[k], Cmd::kUpdatePointData, split[k]);
    WireReader r(packets[k].body.data(), packets[k].body.size());
    EXPECT_EQ(r.Str(), kPoint);
    for (uint16_t i = 0; i < split[k]; ++i) CheckNumeric(r, index++);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST_F(ValueWireTest, UpdatePointDataStopsAtTheFirstFailedPacket) {
  // A failure of an earlier packet must not be reported as success by a
  // later packet's 0.
  std::vector<NumericValue> values = Numerics(4000);
  peer_.AddAnswer(ReplyPacket(Cmd::kUpdatePointData, 0));
  peer_.AddAnswer(ReplyPacket(Cmd::kUpdatePointData, -7));
  // The first packet's answer is 0 and the second's is -7. The call returns -7, and the third
  // packet is never sent.
  EXPECT_EQ(UpdateBigPointData(key_, kPoint, values.data(), 4000), -7);
  EXPECT_EQ(peer_.Packets().size(), 2u) << "the third packet is not sent";

  // Only one answer is queued, and it fails the very first packet, so the call returns 12 after
  // sending a single packet, bringing the total to three.
  peer_.AddAnswer(ReplyPacket(Cmd::kUpdatePointData, 12));
  EXPECT_EQ(UpdatePointData(key_, kPoint, values.data(), 4000), 12);
  EXPECT_EQ(peer_.Packets().size(), 3u);
}

TEST_F(ValueWireTest, DeletePointDataReadsOnAfterCapacityStatus) {
  // The answer is two packets: a capacity status, then a final 0. The call still returns
  // VORN_E_CAPACITY, which shows a later 0 does not clear it.
  peer_.AddAnswer(Concat({ReplyPacket(Cmd::kDeletePointData, VORN_E_CAPACITY, 0, {}, true),
                          ReplyPacket(Cmd::kDeletePointData, 0)}));
  EXPECT_EQ(DeletePointData(key_, "ab", 0x01020304, 0xFFFFFFFF), VORN_E_CAPACITY);
  peer_.AddAnswer(Concat({ReplyPacket(Cmd::kDeletePointData, VORN_E_CAPACITY, 0, {}, true),
                          ReplyPacket(Cmd::kDeletePointData, -3)}));
  EXPECT_EQ(DeletePointData(key_, "ab", 1, 2), -3) << "another failure wins";
  peer_.AddAnswer(ReplyPacket(Cmd::kDeletePointData, 0));
  // The third delete gets its own single answer right, which shows both packets of each earlier
  // two-packet answer were read and none was left on the connection.
  EXPECT_EQ(DeletePointData(key_, "ab", 5, 5), VORN_OK) << "the connection is on a boundary";
  std::vector<Packet> packets = peer_.Packets();
  ASSERT_EQ(packets.size(), 3u);
  ExpectStreamedHeader(packets[0], Cmd::kDeletePointData, 1, /*reply=*/1);
  // The body is the name length 2, "ab", then the start time 0x01020304 and the end time
  // 0xFFFFFFFF, both little-endian.
  EXPECT_EQ(packets[0].body, (std::vector<uint8_t>{0x02, 0x00, 'a', 'b', 0x04, 0x03, 0x02, 0x01,
                                                   0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace vorn::testing
