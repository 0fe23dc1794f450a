// The record codec: every configuration and value record travels on the wire
// as a field list (a WireForm). One walk over the list encodes a caller's
// record into a request (or the devserver's reply), another decodes a body
// into a caller's record, bounds-checked by WireReader. The lists themselves
// are in record_forms.h; nothing else in the library spells out a record's
// wire order.
//
// Field kinds and their wire forms:
//   kText       wire string <-> NUL-terminated char field. Sent up to the
//               field's first NUL (or the whole field); a received text is cut
//               to size-1 bytes so the field always ends with a NUL.
//   kKeyText    as kText, for a text that selects an object (a name): it must
//               hold its NUL inside the field to be sent (KeysFit).
//   kValueText  wire string <-> a string value field used to its full width:
//               a received text of exactly `size` bytes fills it without NUL;
//               a longer one is cut to `size` bytes.
//   kValueBytes wire string <-> raw bytes (an image value): received bytes
//               fill the field from its start, the rest stays zero; sent
//               without the trailing zero bytes, which a receiver restores.
//   kU16, kU32  little-endian numbers, host order in the record.
//   kU64        8 bytes that travel unchanged (little-endian).
//   kRaw        `size` raw bytes copied unchanged both ways.
//   kNested     another form, whose record starts at `offset`.
//   kOptionalTail
//               decoding only: the fields after this marker are read only
//               when the body holds more than the u16 length that follows;
//               otherwise they stay zero. Encoding writes them always.
//   kPresence   u32 flag guarding the fields after it: 0 means they are
//               absent and stay zero. Encoded as 1 when any byte of the
//               guarded range [offset, offset+size) of the record is non-zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wire.h"

namespace vorn {

enum class FieldKind : uint8_t {
  kText,
  kKeyText,
  kValueText,
  kValueBytes,
  kU16,
  kU32,
  kU64,
  kRaw,
  kNested,
  kOptionalTail,
  kPresence,
};

struct WireForm;

struct Field {
  FieldKind kind;
  uint32_t offset;  // byte offset in the record
  uint32_t size;    // field width in the record
  const WireForm* nested = nullptr;
};

// One wire form of a record: its fields in wire order, and the size of the
// record they fill (a decode zeroes that many bytes first).
struct WireForm {
  const char* name;
  size_t record_size;
  std::span<const Field> fields;
};

// Writes `record` in `form` order. A text that does not fit the packet makes
// the writer fail (the request is then refused as a whole).
void EncodeRecord(const WireForm& form, const void* record, WireWriter& w);

// Zeroes `record` (form.record_size bytes) and fills it from `r` in `form`
// order. Returns r.ok(): false when the body ended before the form did; the
// fields read before that point stay filled, the rest zero. Never reads past
// the body and never writes past the record.
bool DecodeRecord(const WireForm& form, WireReader& r, void* record);

// True when every kKeyText field of the record (nested forms included) holds
// a NUL inside its width; a key without one is refused, never cut.
bool KeysFit(const WireForm& form, const void* record);

}  // namespace vorn

// Field-list helpers: VORN_TEXT(PointInfo, name) and so on.
#define VORN_FIELD_(kind, T, f) \
  ::vorn::Field { ::vorn::FieldKind::kind, static_cast<uint32_t>(offsetof(T, f)), sizeof(T::f) }
#define VORN_TEXT(T, f) VORN_FIELD_(kText, T, f)
#define VORN_KEY(T, f) VORN_FIELD_(kKeyText, T, f)
#define VORN_VALUE_TEXT(T, f) VORN_FIELD_(kValueText, T, f)
#define VORN_VALUE_BYTES(T, f) VORN_FIELD_(kValueBytes, T, f)
#define VORN_U16(T, f) VORN_FIELD_(kU16, T, f)
#define VORN_U32(T, f) VORN_FIELD_(kU32, T, f)
#define VORN_U64(T, f) VORN_FIELD_(kU64, T, f)
#define VORN_RAW(T, f) VORN_FIELD_(kRaw, T, f)
#define VORN_NESTED(T, f, form)                                                            \
  ::vorn::Field {                                                                          \
    ::vorn::FieldKind::kNested, static_cast<uint32_t>(offsetof(T, f)), sizeof(T::f), &form \
  }
#define VORN_OPTIONAL_TAIL() \
  ::vorn::Field { ::vorn::FieldKind::kOptionalTail, 0, 0 }
#define VORN_PRESENCE(T, f) VORN_FIELD_(kPresence, T, f)
