// The records a history reply yields and how each becomes a caller's record.
//
// Numeric replies yield codec::HistoryRecord (time, status, value already
// read from its value text). String and image replies yield PayloadRecord:
// time, status and a pointer to the record's 200 text bytes or 10000 data
// bytes inside the reply body or the expanded block, valid only while the
// step handles the record.
//
// Fill writes every field of the caller's record, so a slot needs no
// clearing first: a string text keeps all 200 bytes of its wire field (a
// string value may fill its whole field) and is zero-filled behind its end.
#pragma once

#include <cstdint>
#include <cstring>

#include "VornProxyApi.h"
#include "base/wire.h"
#include "history/codec/history_block.h"

namespace vorn {

struct PayloadRecord {
  int32_t time;
  uint16_t status;
  const uint8_t* payload;  // VORN_STRING_VALUE_SIZE or VORN_IMAGE_SIZE bytes
};

// The numeric snapshot's "no value yet" marker: a stored value equal to it
// counts as no value.
inline constexpr double kNoValue = -1.7e308;

inline void Fill(NumericValue& out, const codec::HistoryRecord& r) {
  out.time = static_cast<uint32_t>(r.time);
  out.value = r.value;
  out.status = r.status;
}

inline void Fill(StringValue& out, const PayloadRecord& r) {
  out.time = static_cast<uint32_t>(r.time);
  CopyToFullField(out.value, sizeof out.value,
                  FieldText(reinterpret_cast<const char*>(r.payload), VORN_STRING_VALUE_SIZE));
  out.status = r.status;
}

inline void Fill(ImageValue& out, const PayloadRecord& r) {
  out.time = static_cast<uint32_t>(r.time);
  std::memcpy(out.data, r.payload, VORN_IMAGE_SIZE);
  out.status = r.status;
}

// Whether a remembered value counts as a value for the snapshot's filling.
inline bool HoldsValue(const NumericValue& v) { return v.value != kNoValue; }
inline bool HoldsValue(const StringValue&) { return true; }
inline bool HoldsValue(const ImageValue&) { return true; }

}  // namespace vorn
