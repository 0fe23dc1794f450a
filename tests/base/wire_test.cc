/*
 * Checks the byte encoding used by the transport. WireWriter puts little-endian integers, doubles
 * and length-prefixed strings into a caller's buffer, and once it overflows it stays failed.
 * WireReader reads the same values back, fails on any truncation and returns zeros after a
 * failure. The fixed-field helpers, the packet header encoder and decoder, and the command table
 * are each checked against exact expected values.
 */
#include "base/wire.h"

#include <gtest/gtest.h>

#include <vector>

#include "transport/packet.h"

namespace vorn {
namespace {

// Each value goes in low byte first: 0x0302 becomes 02 03, and -2 as 16 bits becomes FE FF. A
// string is a 16-bit length (02 00) followed by its bytes, with no NUL.
TEST(WireWriter, EncodesLittleEndianExactly) {
  uint8_t buf[64];
  WireWriter w(buf, sizeof buf);
  w.U8(0x01);
  w.U16(0x0302);
  w.I16(-2);
  w.U32(0x07060504);
  w.I32(-1);
  w.F64(1.0);
  w.Str("ab");
  ASSERT_TRUE(w.ok());
  std::vector<uint8_t> got(buf, buf + w.size());
  std::vector<uint8_t> want = {0x01, 0x02, 0x03, 0xFE, 0xFF, 0x04, 0x05, 0x06, 0x07,
                               0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0xF0, 0x3F, 0x02, 0x00, 'a',  'b'};
  EXPECT_EQ(got, want);
}

// The writer gets 5 of the 6 bytes. After the 4-byte U32 only one byte is left, so the 2-byte U16
// fails without writing a partial byte. buf[4] staying 0 shows this, and buf[5] keeps its 0xAA.
TEST(WireWriter, OverflowFailsAndWritesNothingPastTheBuffer) {
  uint8_t buf[6] = {0, 0, 0, 0, 0, 0xAA};
  WireWriter w(buf, 5);
  w.U32(1);
  w.U16(2);  // one byte short
  EXPECT_FALSE(w.ok());
  w.U8(3);  // sticky: nothing more is written
  EXPECT_EQ(w.size(), 4u);
  EXPECT_EQ(buf[4], 0);
  EXPECT_EQ(buf[5], 0xAA);
}

// The full message is 2 + (2 + 5) + 4 + 8 = 21 bytes. Every shorter prefix must fail somewhere in
// the same read sequence, and the full buffer must decode exactly with nothing left over.
TEST(WireReader, EveryTruncatedPrefixFails) {
  uint8_t buf[32];
  WireWriter w(buf, sizeof buf);
  w.U16(7);
  w.Str("hello");
  w.U32(9);
  w.F64(2.5);
  const size_t full = w.size();
  for (size_t n = 0; n < full; ++n) {
    std::vector<uint8_t> copy(buf, buf + n);  // exact size, so ASan sees overreads
    WireReader r(copy.data(), copy.size());
    r.U16();
    r.Str();
    r.U32();
    r.F64();
    EXPECT_FALSE(r.ok()) << "prefix " << n;
  }
  WireReader r(buf, full);
  EXPECT_EQ(r.U16(), 7);
  EXPECT_EQ(r.Str(), "hello");
  EXPECT_EQ(r.U32(), 9u);
  EXPECT_EQ(r.F64(), 2.5);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

// The length prefix claims 65535 bytes while only one follows, so Str returns empty and marks the
// reader failed instead of reading past the body.
TEST(WireReader, StringLengthLyingPastTheBodyFails) {
  const uint8_t body[] = {0xFF, 0xFF, 'x'};
  WireReader r(body, sizeof body);
  EXPECT_EQ(r.Str(), "");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U8(), 0);  // reads after a failure give zeros
}

// A 250-byte string read into a 200-byte field keeps 199 bytes and a NUL, and the cut does not
// count as a failure.
TEST(WireReader, StrToFieldCutsLeavingRoomForNul) {
  uint8_t buf[300];
  WireWriter w(buf, sizeof buf);
  w.Str(std::string(250, 'n'));
  char field[200];
  std::memset(field, 'z', sizeof field);
  WireReader r(buf, w.size());
  r.StrToField(field, sizeof field);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(FieldLength(field, sizeof field), 199u);
  EXPECT_EQ(field[199], '\0');
}

// A 200-byte field holds at most 199 characters, because the NUL needs the last byte; a null
// pointer never fits.
TEST(FieldHelpers, FitsFieldNeedsRoomForTheNul) {
  std::string exact(199, 'a');
  std::string over(200, 'a');
  EXPECT_TRUE(FitsField(exact.c_str(), 200));
  EXPECT_FALSE(FitsField(over.c_str(), 200));
  EXPECT_FALSE(FitsField(nullptr, 200));
  char full[4] = {'a', 'b', 'c', 'd'};  // no NUL inside the field
  // With no NUL inside, FieldText stops at the field's size, so all four bytes come back.
  EXPECT_EQ(FieldText(full, sizeof full), "abcd");
}

TEST(PacketHeader, RequestHeaderBytes) {
  PacketHeader h = RequestHeader(Cmd::kPerformanceCheck, 1);
  h.length = 12;
  uint8_t raw[kHeaderSize];
  EncodeHeader(h, raw);
  const uint8_t want[kHeaderSize] = {0x47, 0x4E, 1, 0, 0, 0, 0, 0, 12, 0, 0, 1};
  EXPECT_EQ(0, std::memcmp(raw, want, sizeof want));
  EXPECT_EQ(RequestHeader(Cmd::kSendSinglePoint, 3).reply, 0);
  EXPECT_EQ(RequestHeader(Cmd::kUpdatePointData, 3).reply, 0);
  EXPECT_EQ(RequestHeader(Cmd::kGetHistRaw, 1).reply, 1);
}

TEST(PacketHeader, StatusIsSignExtended) {
  struct Case {
    uint8_t lo, hi;
    int status;
  } cases[] = {{0xFF, 0xFF, -1}, {0x00, 0x80, -32768}, {0x01, 0x00, 1}, {0x14, 0xFC, -1004}};
  for (const Case& c : cases) {
    // Bytes 4 and 5 hold the status, low byte first, read as signed 16 bits. For example, {0x14,
    // 0xFC} is 0xFC14, which is 64532, and 64532 minus 65536 is -1004.
    uint8_t raw[kHeaderSize] = {0x41, 0x4E, 0, 0, c.lo, c.hi, 0, 0, 12, 0, 0, 0};
    EXPECT_EQ(static_cast<int>(DecodeHeader(raw).status), c.status);
  }
}

TEST(CommandTable, HasExactlyTheProtocolsCodes) {
  int known = 0;
  for (int code = 0; code < 256; ++code) {
    if (CommandName(static_cast<uint8_t>(code)) == nullptr) continue;
    ++known;
    EXPECT_GE(code, 0x20);
    EXPECT_LE(code, 0x81);
    EXPECT_FALSE(code >= 0x21 && code <= 0x29) << code;
    EXPECT_NE(code, 0x6C);
  }
  // Codes 0x20 through 0x81 are 98 values. Without the nine from 0x21 to 0x29 and without 0x6C,
  // exactly 88 codes must be known.
  EXPECT_EQ(known, 0x81 - 0x20 + 1 - 9 - 1);
}

}  // namespace
}  // namespace vorn
