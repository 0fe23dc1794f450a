// The record codec and the field lists of every record: layout coverage,
// wire order, cutting of long texts and values, optional tails and presence
// flags, and bodies that end too early.
#include "records/record_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "records/record_forms.h"

namespace vorn {
namespace {

// A body builder: the test writes the bytes a peer would send.
class Body {
 public:
  Body& U16(uint16_t v) {
    return Put([&](WireWriter& w) { w.U16(v); });
  }
  Body& U32(uint32_t v) {
    return Put([&](WireWriter& w) { w.U32(v); });
  }
  Body& U64(uint64_t v) {
    return Put([&](WireWriter& w) { w.U64(v); });
  }
  Body& F64(double v) {
    return Put([&](WireWriter& w) { w.F64(v); });
  }
  Body& Str(const std::string& s) {
    return Put([&](WireWriter& w) { w.Str(s); });
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // Runs the writer on a 70000-byte stack buffer and appends only the w.size() bytes it wrote, so
  // every expected body uses the same encoding as the codec under test instead of hand-written
  // bytes.
  template <class F>
  Body& Put(F f) {
    uint8_t buf[70000];
    WireWriter w(buf, sizeof buf);
    f(w);
    bytes_.insert(bytes_.end(), buf, buf + w.size());
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// A copy of `bytes` in a heap block of exactly that size: AddressSanitizer
// reports any read past it.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes, size_t n) {
  // A length of 0 still allocates one byte so get() is a valid pointer; the reader is told n = 0,
  // so that byte is never part of the body.
  auto p = std::make_unique<uint8_t[]>(n == 0 ? 1 : n);
  if (n) std::memcpy(p.get(), bytes.data(), n);
  return p;
}

// Encodes into a 200000-byte buffer, fails the test if the writer reports an error, then shrinks
// the vector to the bytes actually written.
std::vector<uint8_t> Encode(const WireForm& form, const void* record) {
  std::vector<uint8_t> buf(200000);
  WireWriter w(buf.data(), buf.size());
  EncodeRecord(form, record, w);
  EXPECT_TRUE(w.ok());
  buf.resize(w.size());
  return buf;
}

// Record storage with guard bytes behind it.
constexpr size_t kGuard = 64;
struct Guarded {
  // Every byte, the record included, starts as 0xCD; the decode overwrites the record part, and
  // the kGuard bytes behind it must keep 0xCD.
  explicit Guarded(size_t record_size) : size(record_size), bytes(record_size + kGuard, 0xCD) {}
  void* record() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != 0xCD) return false;
    return true;
  }
  size_t size;
  std::vector<uint8_t> bytes;
};

// Decodes the first n bytes of body from a copy of exactly n bytes, so AddressSanitizer reports
// any read past the body; the guard check runs whatever the decode returns, so a failing decode
// must not write past the record either.
bool Decode(const WireForm& form, const std::vector<uint8_t>& body, size_t n, Guarded& out) {
  auto exact = Exact(body, n);
  WireReader r(exact.get(), n);
  bool ok = DecodeRecord(form, r, out.record());
  EXPECT_TRUE(out.GuardIntact()) << form.name;
  return ok;
}

// Marks the bytes that a form's stored fields cover; false on an overlap or
// a field outside the record.
bool Cover(const WireForm& form, size_t base, std::vector<int>& covered) {
  for (const Field& f : form.fields) {
    // Tails and presence flags are skipped here, so they add no covered bytes.
    if (f.kind == FieldKind::kOptionalTail || f.kind == FieldKind::kPresence) continue;
    if (f.kind == FieldKind::kNested) {
      // A nested form's offsets are relative to its own record, so they are shifted by the nested
      // field's offset.
      if (!Cover(*f.nested, base + f.offset, covered)) return false;
      continue;
    }
    // The bound is checked before marking, so the loop below never indexes past covered.
    if (base + f.offset + f.size > covered.size()) return false;
    // Each byte's counter goes from 0 to 1; finding it already nonzero means two fields claim the
    // same byte.
    for (size_t i = base + f.offset; i < base + f.offset + f.size; ++i)
      if (covered[i]++ != 0) return false;
  }
  return true;
}

size_t CoveredBytes(const WireForm& form) {
  std::vector<int> covered(form.record_size, 0);
  EXPECT_TRUE(Cover(form, 0, covered)) << form.name << ": fields overlap or leave the record";
  size_t n = 0;
  // Counts bytes marked at least once; a gap in a reply form makes this smaller than record_size.
  for (int c : covered) n += c != 0;
  return n;
}

// A field list with a wrong offset or width shows up as a gap or an overlap:
// reply forms must cover their whole record, request forms exactly the
// fields they send.
TEST(RecordForms, FieldsCoverTheirRecordsWithoutOverlap) {
  struct Case {
    const WireForm& form;
    size_t covered;
  };
  // Request forms expect the record size less the fields they leave out: kPointCreateForm covers
  // 1284 − 14, the PointInfo size less the 14 bytes of value (8), time (4) and status (2), which
  // PointCreateOrderIsExact shows are never sent.
  const Case cases[] = {
      {kNumericValueForm, 14},
      {kStringValueForm, 206},
      {kImageValueForm, 10006},
      {kPointCreateForm, 1284 - 14},
      {kPointDeleteKeyForm, 600},
      {kPointInfoReplyForm, 1284},
      {kPointListForm, 1284},
      {kPointIndexEntryForm, 68},
      {kStringPointCreateForm, 1464 - 206},
      {kStringPointDeleteKeyForm, 600},
      {kStringPointInfoForm, 1464},
      {kImagePointCreateForm, 11264 - 10006},
      {kImagePointDeleteKeyForm, 600},
      {kImagePointInfoForm, 11264},
      {kServiceCreateForm, 456},
      {kServiceKeyForm, 200},
      {kServiceListForm, 456},
      {kTypeListForm, 204},
      {kUserForm, 800},
      {kUserKeyForm, 200},
      {kIdentityForm, 400},
      {kIdentityKeyForm, 200},
      {kPermissionForm, 400},
      {kPermissionKeyForm, 200},
      {kIdentityValueForm, 2},
      {kInstanceListForm, 808},
      {kInstanceDescForm, 800},
      {kExtendDataForm, 2084},
      {kExtendBackUpForm, 2088},
      {kHistoryPointExForm, 3368},
  };
  for (const Case& c : cases) EXPECT_EQ(CoveredBytes(c.form), c.covered) << c.form.name;
}

// Fills every field a form carries with a distinct pattern: texts one byte
// short of their field, full-width values, numbers that differ per field.
void Fill(const WireForm& form, uint8_t* rec, uint32_t& seed) {
  for (const Field& f : form.fields) {
    // rec is the start of the form's own record, which for a nested form is the nested field's
    // start.
    uint8_t* p = rec + f.offset;
    // The seed grows once per field, nested fields included, so no two fields get the same
    // pattern.
    ++seed;
    switch (f.kind) {
      case FieldKind::kText:
      case FieldKind::kKeyText:
        // One byte short, so the field's last byte keeps the 0 of the zeroed record and
        // round-trips as the terminator.
        std::memset(p, 'a' + seed % 26, f.size - 1);
        break;
      case FieldKind::kValueText:
        // Value texts fill the whole field with no NUL, as StringValueUsesItsFieldToTheLastByte
        // allows.
        std::memset(p, 'A' + seed % 26, f.size);
        break;
      case FieldKind::kValueBytes:
        // Only the first size − 7 bytes are patterned, with a nonzero first byte and 0xFF at size
        // − 8, so the value ends in a nonzero byte followed by exactly seven zeros, the trailing
        // zeros the encoder leaves off the wire.
        for (uint32_t i = 0; i < f.size - 7; ++i) p[i] = static_cast<uint8_t>(i * 7 + seed);
        p[0] = 1;
        p[f.size - 8] = 0xFF;
        break;
      case FieldKind::kRaw:
        for (uint32_t i = 0; i < f.size; ++i) p[i] = static_cast<uint8_t>(seed + i);
        break;
      case FieldKind::kU16:
      case FieldKind::kU32:
      case FieldKind::kU64:
        // A pattern over the full width, so narrowing a value or swapping its bytes changes at
        // least one byte of the record.
        for (uint32_t i = 0; i < f.size; ++i) p[i] = static_cast<uint8_t>(seed * 3 + i + 1);
        break;
      case FieldKind::kNested:
        Fill(*f.nested, p, seed);
        break;
      case FieldKind::kOptionalTail:
      case FieldKind::kPresence:
        break;
    }
  }
}

TEST(RecordCodec, EveryFormRoundTrips) {
  for (const WireForm* form : kAllRecordForms) {
    std::vector<uint8_t> rec(form->record_size, 0);
    uint32_t seed = 0;
    Fill(*form, rec.data(), seed);
    std::vector<uint8_t> body = Encode(*form, rec.data());
    Guarded back(form->record_size);
    ASSERT_TRUE(Decode(*form, body, body.size(), back)) << form->name;
    // The whole record is compared: bytes no field carries were zero in rec and start as 0xCD in
    // back, so the decode must write them as zero too.
    EXPECT_EQ(0, std::memcmp(back.record(), rec.data(), rec.size())) << form->name;
  }
}

// Every prefix of a record's encoding is a body that ends too early: the
// decode fails without reading past it or writing past the record. Only the
// GetPointInfo reply accepts the prefixes that end before its tail.
TEST(RecordCodec, EveryTruncatedBodyFailsInsideItsBounds) {
  for (const WireForm* form : kAllRecordForms) {
    std::vector<uint8_t> rec(form->record_size, 0);
    uint32_t seed = 0;
    Fill(*form, rec.data(), seed);
    std::vector<uint8_t> body = Encode(*form, rec.data());
    // Where the GetPointInfo reply's optional tail starts.
    size_t tail_start = body.size() - (2 + 199 + 4);
    for (size_t n = 0; n < body.size(); ++n) {
      Guarded out(form->record_size);
      bool ok = Decode(*form, body, n, out);
      // Accepted prefixes end where the tail starts, one byte into Text4's length, or right after
      // that length; every other prefix, the empty one included, must fail.
      bool tail_absent = form == &kPointInfoReplyForm && n >= tail_start && n <= tail_start + 2;
      EXPECT_EQ(ok, tail_absent) << form->name << " prefix " << n;
    }
  }
}

TEST(RecordCodec, PointCreateOrderIsExact) {
  PointInfo p{};
  std::strcpy(p.name, "P1");
  std::strcpy(p.description, "d");
  p.setting1 = 0x0102;
  p.setting2 = 0x0807060504030201ull;
  p.setting3 = 0x0A0B0C0D;
  p.setting4 = 0x0E0F;
  std::strcpy(p.unit, "kW");
  std::strcpy(p.text1, "t1");
  std::strcpy(p.text4, "t4");
  p.number = 77;
  p.value = 9.5;  // never sent
  p.time = 1;
  p.status = 2;
  Body want;
  want.Str("P1").Str("d").U16(0x0102).U64(0x0807060504030201ull).U32(0x0A0B0C0D).U16(0x0E0F);
  // Text2 and Text3 are empty in p and still go as zero-length strings; the list ends with Number,
  // with no value, time or status.
  want.Str("kW").Str("t1").Str("").Str("").Str("t4").U32(77);
  EXPECT_EQ(Encode(kPointCreateForm, &p), want.bytes());
}

TEST(RecordCodec, PointListRecordIsSevenTextsThenThirtyFourBytesOfNumbers) {
  Body b;
  b.Str("name").Str("desc").Str("unit").Str("t1").Str("t2").Str("t3").Str("t4");
  // After the seven texts come Number, Setting1 to Setting4, Value, Time and Status: 4 + 2 + 8 + 4
  // + 2 + 8 + 4 + 2 = 34 bytes.
  b.U32(5).U16(6).U64(7).U32(8).U16(9).F64(1.25).U32(1000).U16(3);
  Guarded out(sizeof(PointInfo));
  ASSERT_TRUE(Decode(kPointListForm, b.bytes(), b.bytes().size(), out));
  PointInfo p;
  std::memcpy(&p, out.record(), sizeof p);
  EXPECT_STREQ(p.name, "name");
  EXPECT_STREQ(p.unit, "unit");
  EXPECT_STREQ(p.text4, "t4");
  EXPECT_EQ(+p.number, 5u);
  EXPECT_EQ(+p.setting1, 6);
  EXPECT_EQ(+p.setting2, 7u);
  EXPECT_EQ(+p.setting3, 8u);
  EXPECT_EQ(+p.setting4, 9);
  EXPECT_EQ(+p.value, 1.25);
  EXPECT_EQ(+p.time, 1000u);
  EXPECT_EQ(+p.status, 3);
}

// Everything the GetPointInfo reply carries before its optional tail: six texts, the four
// settings, Value, Time and Status, with no Text4 and no Number.
Body PointInfoReplyHead() {
  Body b;
  b.Str("name").Str("desc").Str("unit").Str("t1").Str("t2").Str("t3");
  b.U16(1).U64(2).U32(3).U16(4).F64(5.5).U32(6).U16(7);
  return b;
}

TEST(RecordCodec, PointInfoReplyTakesItsTailOnlyWhenTheBodyCarriesIt) {
  struct Case {
    const char* what;
    Body body;
    const char* text4;
    uint32_t number;
  };
  // A length with no text after it counts as no tail: the second case sends a Text4 length of 5
  // and nothing more, and still decodes to an empty Text4 and Number 0.
  const Case cases[] = {
      {"ends after Status", PointInfoReplyHead(), "", 0},
      {"ends after the Text4 length", PointInfoReplyHead().U16(5), "", 0},
      {"empty Text4 and a Number", PointInfoReplyHead().Str("").U32(42), "", 42},
      {"Text4 and Number", PointInfoReplyHead().Str("tail").U32(43), "tail", 43},
  };
  for (const Case& c : cases) {
    Guarded out(sizeof(PointInfo));
    ASSERT_TRUE(Decode(kPointInfoReplyForm, c.body.bytes(), c.body.bytes().size(), out)) << c.what;
    PointInfo p;
    std::memcpy(&p, out.record(), sizeof p);
    EXPECT_STREQ(p.text4, c.text4) << c.what;
    EXPECT_EQ(+p.number, +c.number) << c.what;
    EXPECT_EQ(+p.status, 7) << c.what;
    EXPECT_EQ(+p.value, 5.5) << c.what;
  }
}

TEST(RecordCodec, ServiceListRecordCarriesSetting2BeforeSetting1) {
  Body b;
  b.Str("svc").Str("").Str("st");
  b.U32(1).U16(2);  // the record's last six bytes: 01 00 00 00 02 00
  const std::vector<uint8_t>& bytes = b.bytes();
  ASSERT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()),
            (std::vector<uint8_t>{1, 0, 0, 0, 2, 0}));
  Guarded out(sizeof(ServiceInfo));
  ASSERT_TRUE(Decode(kServiceListForm, bytes, bytes.size(), out));
  ServiceInfo s;
  std::memcpy(&s, out.record(), sizeof s);
  // The U32 written first lands in setting2 and the U16 after it in setting1.
  EXPECT_EQ(+s.setting2, 1u);
  EXPECT_EQ(+s.setting1, 2);
  EXPECT_STREQ(s.short_text, "st");

  // The request sends them the other way round.
  Body want;
  // The create request writes setting1 (U16, 2) before setting2 (U32, 1), the opposite of the list
  // record above.
  want.Str("svc").Str("").Str("st").U16(2).U32(1);
  EXPECT_EQ(Encode(kServiceCreateForm, &s), want.bytes());
}

TEST(RecordCodec, LongTextsAreCutToLeaveANulAndTheNextFieldStaysInPlace) {
  std::string long_name(300, 'n');
  std::string long_unit(60, 'u');
  Body b;
  // The 300-character name and 60-character unit exceed their fields; the decoder keeps 199 and 49
  // characters plus a NUL and still consumes each whole string, so text1 starts at the right
  // place.
  b.Str(long_name).Str("d").Str(long_unit).Str("t1").Str("t2").Str("t3").Str("t4").U32(5);
  // Of the two U32s in a row, the second lands in setting, then come the value text, Time and
  // Status.
  b.U32(6).Str("v").U32(7).U16(8);
  Guarded out(sizeof(StringPointInfo));
  ASSERT_TRUE(Decode(kStringPointInfoForm, b.bytes(), b.bytes().size(), out));
  StringPointInfo p;
  std::memcpy(&p, out.record(), sizeof p);
  EXPECT_EQ(std::string(p.name), std::string(199, 'n'));
  EXPECT_EQ(std::string(p.unit), std::string(49, 'u'));
  EXPECT_STREQ(p.text1, "t1");
  EXPECT_EQ(+p.setting, 6u);
  EXPECT_EQ(+p.time, 7u);
  EXPECT_EQ(+p.status, 8);
}

// Wraps `value` in a StringPointInfo body with empty texts and zero numbers, then checks Time and
// Status behind it, so mishandling the value's length shows up as a shifted field.
StringPointInfo DecodeStringPointValue(const std::string& value) {
  Body b;
  b.Str("p").Str("").Str("").Str("").Str("").Str("").Str("").U32(0).U32(0);
  b.Str(value).U32(1234).U16(5);
  Guarded out(sizeof(StringPointInfo));
  EXPECT_TRUE(Decode(kStringPointInfoForm, b.bytes(), b.bytes().size(), out));
  StringPointInfo p;
  std::memcpy(&p, out.record(), sizeof p);
  EXPECT_EQ(+p.time, 1234u);
  EXPECT_EQ(+p.status, 5);
  return p;
}

// 200 bytes fill the value field with no NUL, 250 are cut to 200, and 12 leave the other 188 bytes
// zero.
TEST(RecordCodec, StringValueUsesItsFieldToTheLastByte) {
  StringPointInfo exact = DecodeStringPointValue(std::string(200, 'x'));
  EXPECT_EQ(std::string(exact.value, 200), std::string(200, 'x'));  // no NUL
  StringPointInfo longer = DecodeStringPointValue(std::string(250, 'y'));
  EXPECT_EQ(std::string(longer.value, 200), std::string(200, 'y'));
  StringPointInfo shorter = DecodeStringPointValue("twelve bytes");
  EXPECT_EQ(std::string(shorter.value, 12), "twelve bytes");
  for (size_t i = 12; i < 200; ++i) ASSERT_EQ(shorter.value[i], 0) << i;
}

TEST(RecordCodec, ImageValueFillsFromTheStartAndTravelsWithoutTrailingZeros) {
  Body b;
  b.Str("img").Str("").Str("").Str("").Str("").Str("").Str("").U32(0).U32(0);
  // A three-byte value, far shorter than the image field, followed by Time 77 and Status 9.
  b.Str(std::string("\x01\x02\x03", 3)).U32(77).U16(9);
  Guarded out(sizeof(ImagePointInfo));
  ASSERT_TRUE(Decode(kImagePointInfoForm, b.bytes(), b.bytes().size(), out));
  // On the heap, because an ImagePointInfo is 11264 bytes.
  auto p = std::make_unique<ImagePointInfo>();
  std::memcpy(p.get(), out.record(), sizeof *p);
  EXPECT_EQ(p->value[0], 1);
  EXPECT_EQ(p->value[2], 3);
  for (size_t i = 3; i < VORN_IMAGE_SIZE; ++i) ASSERT_EQ(p->value[i], 0) << i;
  EXPECT_EQ(+p->time, 77u);
  EXPECT_EQ(+p->status, 9);
  // Encoded again, the value is the same three bytes.
  EXPECT_EQ(Encode(kImagePointInfoForm, p.get()), b.bytes());
}

TEST(RecordCodec, PresenceFlagZeroLeavesExtendDataZeroAndTheNextRecordFollows) {
  PointInfo point{};
  std::strcpy(point.name, "first");
  Body b;
  // The first point's encoding alone, with no flag, kept to size the encoder's output at the end.
  std::vector<uint8_t> list = Encode(kPointListForm, &point);
  std::vector<uint8_t> bytes = list;
  bytes.insert(bytes.end(), {0, 0, 0, 0});  // presence flag 0
  std::strcpy(point.name, "second");
  std::vector<uint8_t> second = Encode(kPointListForm, &point);
  bytes.insert(bytes.end(), second.begin(), second.end());
  // The second record's flag is 1, so the extend data follows, encoded by its own form.
  bytes.insert(bytes.end(), {1, 0, 0, 0});
  PointExtendData ext{};
  ext.pair1.number = 11;
  std::strcpy(ext.text10, "ten");
  ext.extra3 = 33;
  std::vector<uint8_t> ext_bytes = Encode(kExtendDataForm, &ext);
  bytes.insert(bytes.end(), ext_bytes.begin(), ext_bytes.end());

  auto exact = Exact(bytes, bytes.size());
  WireReader r(exact.get(), bytes.size());
  auto recs = std::make_unique<HistoryPointInfoEx[]>(2);
  // Both records start as 0xEE, so an all-zero extend block in recs[0] must have been written by
  // the decode.
  std::memset(recs.get(), 0xEE, 2 * sizeof(HistoryPointInfoEx));
  // Two decodes share one reader: the first must stop right after its 0 flag so the second starts
  // at the next record.
  ASSERT_TRUE(DecodeRecord(kHistoryPointExForm, r, &recs[0]));
  ASSERT_TRUE(DecodeRecord(kHistoryPointExForm, r, &recs[1]));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_STREQ(recs[0].point.name, "first");
  PointExtendData zero{};
  EXPECT_EQ(0, std::memcmp(&recs[0].extend, &zero, sizeof zero));
  EXPECT_STREQ(recs[1].point.name, "second");
  EXPECT_EQ(+recs[1].extend.pair1.number, 11u);
  EXPECT_STREQ(recs[1].extend.text10, "ten");
  EXPECT_EQ(+recs[1].extend.extra3, 33u);

  // The encoder writes the flag from the record: 0 without extend data.
  HistoryPointInfoEx without{};
  std::vector<uint8_t> enc = Encode(kHistoryPointExForm, &without);
  // list has no flag, so the + 4 is the zero record's flag alone, with no extend data after it.
  EXPECT_EQ(enc.size(), list.size() - 5 + 4);  // "first" was five bytes longer
}

TEST(RecordCodec, ExtendDataWithEmptyTextsIsOneHundredFourBytes) {
  PointExtendData ext{};
  EXPECT_EQ(Encode(kExtendDataForm, &ext).size(), 72u + 20u + 12u);
}

TEST(RecordCodec, KeysMustHoldTheirNul) {
  PointInfo p{};
  std::memset(p.name, 'k', sizeof p.name - 1);
  // Key texts fit while their last byte stays NUL.
  EXPECT_TRUE(KeysFit(kPointCreateForm, &p));
  std::memset(p.description, 'd', sizeof p.description);  // not a key: sent whole
  EXPECT_TRUE(KeysFit(kPointCreateForm, &p));
  std::memset(p.text2, 't', sizeof p.text2);  // part of the delete key only
  EXPECT_TRUE(KeysFit(kPointCreateForm, &p));
  // Only the delete-key form lists Text2 as a key, so only it rejects Text2 without a NUL.
  EXPECT_FALSE(KeysFit(kPointDeleteKeyForm, &p));
  std::memset(p.name, 'k', sizeof p.name);
  EXPECT_FALSE(KeysFit(kPointCreateForm, &p));
  // A text without NUL that is not a key travels as the whole field.
  ServiceInfo s{};
  std::strcpy(s.name, "s");
  std::memset(s.short_text, 'x', sizeof s.short_text);
  std::vector<uint8_t> enc = Encode(kServiceCreateForm, &s);
  // "s" with its 2-byte length (3), the empty description (2), short_text's length (2) and all 50
  // of its bytes, then Setting1 (2) and Setting2 (4).
  EXPECT_EQ(enc.size(), 3u + 2u + 2u + 50u + 2u + 4u);
}

}  // namespace
}  // namespace vorn
