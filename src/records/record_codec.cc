/*
 * Encodes a record by walking its form's field list in order, reading each field at its byte
 * offset and handing it to WireWriter; decoding walks the same list and writes each value back
 * through WireReader. A nested field recurses into the sub-record at its offset with the same
 * writer or reader. kPresence can stop either walk early, and kOptionalTail stops only decoding,
 * so DecodeRecord zeroes the record first to leave every unread field zero.
 */
#include "records/record_codec.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace {

const char* CharField(const void* record, const Field& f) {
  return static_cast<const char*>(record) + f.offset;
}
char* CharField(void* record, const Field& f) { return static_cast<char*>(record) + f.offset; }

// Numbers are stored with memcpy: the records are packed, so their fields are
// not aligned for direct access.
template <class T>
T LoadNumber(const void* record, const Field& f) {
  T v;
  std::memcpy(&v, CharField(record, f), sizeof v);
  return v;
}
template <class T>
void StoreNumber(void* record, const Field& f, T v) {
  std::memcpy(CharField(record, f), &v, sizeof v);
}

bool AnyNonZero(const void* record, const Field& f) {
  const char* p = CharField(record, f);
  return std::any_of(p, p + f.size, [](char c) { return c != 0; });
}

// Image bytes are sent without their trailing zeros; the receiver zero-fills.
size_t TrimmedLength(const char* p, size_t n) {
  while (n > 0 && p[n - 1] == 0) --n;
  return n;
}

// All three text kinds encode alike; they differ only when decoded or checked by KeysFit.
void EncodeFields(const WireForm& form, const void* record, WireWriter& w) {
  for (const Field& f : form.fields) {
    switch (f.kind) {
      case FieldKind::kText:
      case FieldKind::kKeyText:
      case FieldKind::kValueText:
        w.FieldStr(CharField(record, f), f.size);
        break;
      case FieldKind::kValueBytes: {
        const char* p = CharField(record, f);
        // Only trailing zeros are dropped: bytes {7,0,3,0,0} are sent as 3 bytes, and an all-zero
        // field as an empty string.
        w.Str(std::string_view(p, TrimmedLength(p, f.size)));
        break;
      }
      case FieldKind::kU16:
        w.U16(LoadNumber<uint16_t>(record, f));
        break;
      case FieldKind::kU32:
        w.U32(LoadNumber<uint32_t>(record, f));
        break;
      case FieldKind::kU64:
        w.U64(LoadNumber<uint64_t>(record, f));
        break;
      case FieldKind::kRaw:
        w.Bytes(CharField(record, f), f.size);
        break;
      case FieldKind::kNested:
        EncodeFields(*f.nested, CharField(record, f), w);
        break;
      // Encoding writes the fields after this marker unconditionally.
      case FieldKind::kOptionalTail:
        break;
      case FieldKind::kPresence:
        // A zero flag returns from this form's walk only, so a presence flag inside a nested form
        // still lets the enclosing form go on.
        if (!AnyNonZero(record, f)) {
          w.U32(0);
          return;
        }
        w.U32(1);
        break;
    }
  }
}

void DecodeFields(const WireForm& form, WireReader& r, void* record) {
  for (const Field& f : form.fields) {
    switch (f.kind) {
      case FieldKind::kText:
      case FieldKind::kKeyText:
        r.StrToField(CharField(record, f), f.size);
        break;
      case FieldKind::kValueText:
      case FieldKind::kValueBytes:
        CopyToFullField(CharField(record, f), f.size, r.Str());
        break;
      case FieldKind::kU16:
        StoreNumber(record, f, r.U16());
        break;
      case FieldKind::kU32:
        StoreNumber(record, f, r.U32());
        break;
      case FieldKind::kU64:
        StoreNumber(record, f, r.U64());
        break;
      case FieldKind::kRaw:
        r.Bytes(CharField(record, f), f.size);
        break;
      case FieldKind::kNested:
        DecodeFields(*f.nested, r, CharField(record, f));
        break;
      case FieldKind::kOptionalTail:
        // The tail starts with a u16 length; a body that ends at or inside it
        // carries no tail.
        if (r.remaining() <= sizeof(uint16_t)) return;
        // With 2 bytes left, decoding stops and the tail stays zero; with 3, it reads on, and a
        // tail that then runs short makes r.ok() false.
        break;
      case FieldKind::kPresence:
        // Any nonzero flag, not only 1, lets the guarded fields be read.
        if (r.U32() == 0) return;
        break;
    }
  }
}

}  // namespace

void EncodeRecord(const WireForm& form, const void* record, WireWriter& w) {
  EncodeFields(form, record, w);
}

// The memset must come first: every early return in DecodeFields relies on it for the fields it
// skips.
bool DecodeRecord(const WireForm& form, WireReader& r, void* record) {
  std::memset(record, 0, form.record_size);
  DecodeFields(form, r, record);
  return r.ok();
}

bool KeysFit(const WireForm& form, const void* record) {
  for (const Field& f : form.fields) {
    // For a 16-byte name, 15 characters and a NUL pass, while 16 characters with no NUL give a
    // length of 16 and fail.
    if (f.kind == FieldKind::kKeyText && FieldLength(CharField(record, f), f.size) >= f.size) {
      return false;
    }
    if (f.kind == FieldKind::kNested && !KeysFit(*f.nested, CharField(record, f))) return false;
  }
  return true;
}

}  // namespace vorn
