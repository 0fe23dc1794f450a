// Wire forms of the value records that the writes send.
//
//   numeric value   kNumericValueForm (records/record_forms.h), 14 bytes, the
//                   same bytes as the caller's record on a little-endian host
//   string value    u32 time, wire string text (up to its NUL, at most 199
//                   bytes), u16 status
//   image value     u32 time, 10,000 data bytes, u16 status
//   multi-point     wire string point name, then the value
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "VornProxyApi.h"
#include "base/wire.h"
#include "records/record_forms.h"

namespace vorn {

inline constexpr size_t kNumericWireSize = 14;
static_assert(sizeof(NumericValue) == kNumericWireSize);

// True when a record's name field holds a NUL, that is the name fits. Most
// hosts zero-fill their records, so the last byte usually answers at once.
template <class Record>
bool NameFits(const Record& r) {
  return r.name[sizeof r.name - 1] == '\0' || FieldLength(r.name, sizeof r.name) < sizeof r.name;
}

template <class Record>
bool AllNamesFit(const Record* records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!NameFits(records[i])) return false;
  }
  return true;
}

// The 14 wire bytes of a numeric value. The caller's packed record already
// is the wire form on a little-endian machine, so it is copied whole.
inline void EncodeNumeric(uint8_t* p, const NumericValue& v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, kNumericWireSize);
  } else {
    WireWriter w(p, kNumericWireSize);
    EncodeRecord(kNumericValueForm, &v, w);
  }
}

inline void PutNumeric(WireWriter& w, const NumericValue& v) {
  if (uint8_t* p = w.Reserve(kNumericWireSize)) EncodeNumeric(p, v);
}

// n numeric values.
inline void PutNumerics(WireWriter& w, const NumericValue* v, uint32_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    w.Bytes(v, size_t{n} * kNumericWireSize);
  } else {
    for (uint32_t i = 0; i < n; ++i) PutNumeric(w, v[i]);
  }
}

// A multi-point record: the name as a wire string, then the value. Written
// with one bounds check, as it is the most frequent record of all.
inline void PutMultiPoint(WireWriter& w, const MultiPointValue& r) {
  size_t length = FieldLength(r.name, sizeof r.name);
  if (uint8_t* p = w.Reserve(2 + length + kNumericWireSize)) {
    EncodeFixed16(p, static_cast<uint16_t>(length));
    std::memcpy(p + 2, r.name, length);
    EncodeNumeric(p + 2 + length, r.value);
  }
}

inline void PutStringValue(WireWriter& w, const StringValue& v) {
  w.U32(v.time);
  // A text that fills its field without a NUL is cut to 199 characters, the
  // most a written value may hold.
  w.Str(FieldText(v.value, sizeof v.value - 1));
  w.U16(v.status);
}

inline void PutImageValue(WireWriter& w, const ImageValue& v) {
  w.U32(v.time);
  w.Bytes(v.data, sizeof v.data);
  w.U16(v.status);
}

// A multi-point record of any kind: the name, then the value.
template <class Record, void (*PutValue)(WireWriter&, const decltype(Record::value)&)>
void PutNamed(WireWriter& w, const Record& r) {
  w.FieldStr(r.name, sizeof r.name);
  PutValue(w, r.value);
}

}  // namespace vorn
