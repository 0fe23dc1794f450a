// Wire forms of the value records that the writes send.
//
//   numeric value   u32 time, f64 value, u16 status (14 bytes, the same as
//                   the caller's record)
//   string value    u32 time, wire string text (up to its NUL, at most 199
//                   bytes), u16 status
//   image value     u32 time, 10,000 data bytes, u16 status
//   multi-point     wire string point name, then the value
#pragma once

#include <bit>
#include <cstdint>

#include "VornProxyApi.h"
#include "transport/wire.h"

namespace vorn {

inline constexpr size_t kNumericWireSize = 14;
static_assert(sizeof(NumericValue) == kNumericWireSize);

// True when a record's name field holds a NUL, that is the name fits.
template <class Record>
bool NameFits(const Record& r) {
  return FieldLength(r.name, sizeof r.name) < sizeof r.name;
}

template <class Record>
bool AllNamesFit(const Record* records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!NameFits(records[i])) return false;
  }
  return true;
}

inline void PutNumeric(WireWriter& w, const NumericValue& v) {
  w.U32(v.time);
  w.F64(v.value);
  w.U16(v.status);
}

// n numeric values. The caller's packed records are already the wire form on
// a little-endian machine, so they are copied whole.
inline void PutNumerics(WireWriter& w, const NumericValue* v, uint32_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    w.Bytes(v, size_t{n} * kNumericWireSize);
  } else {
    for (uint32_t i = 0; i < n; ++i) PutNumeric(w, v[i]);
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

}  // namespace vorn
