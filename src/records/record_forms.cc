/*
 * Builds every record's field lists as constant arrays in wire order and wraps each one in a
 * WireForm, which pairs the list with the size of the record it fills so a decode can zero the
 * whole record. A record often has several forms, one for each request or reply shape: a create
 * form, key forms holding only the selecting texts, and reply or list forms whose order differs
 * from the create order. A nested form must be declared before any list that takes its address,
 * which is why the extend lists are split around the public definitions. kAllRecordForms gathers
 * the public forms in one table.
 */
#include "records/record_forms.h"

#include <cstddef>

namespace vorn {
namespace {

// Taking the array by reference makes N its own length; the span points into the static array,
// which lives for the whole program.
template <size_t N>
constexpr WireForm Form(const char* name, size_t record_size, const Field (&fields)[N]) {
  return WireForm{name, record_size, std::span<const Field>(fields, N)};
}

// The field lists: one field a line, in wire order.
// clang-format off

// ---- Value records --------------------------------------------------------

constexpr Field kNumericValueFields[] = {
    VORN_U32(NumericValue, time),
    VORN_U64(NumericValue, value),
    VORN_U16(NumericValue, status),
};
// The value is kValueText, not kText: a string value may fill its field to the last byte with no
// NUL.
constexpr Field kStringValueFields[] = {
    VORN_U32(StringValue, time),
    VORN_VALUE_TEXT(StringValue, value),
    VORN_U16(StringValue, status),
};
// Image data is kValueBytes: trailing zero bytes are not sent, and the decoder's memset brings
// them back.
constexpr Field kImageValueFields[] = {
    VORN_U32(ImageValue, time),
    VORN_VALUE_BYTES(ImageValue, data),
    VORN_U16(ImageValue, status),
};

// ---- PointInfo ------------------------------------------------------------

constexpr Field kPointCreateFields[] = {
    VORN_KEY(PointInfo, name),
    VORN_TEXT(PointInfo, description),
    VORN_U16(PointInfo, setting1),
    VORN_U64(PointInfo, setting2),
    VORN_U32(PointInfo, setting3),
    VORN_U16(PointInfo, setting4),
    VORN_TEXT(PointInfo, unit),
    VORN_TEXT(PointInfo, text1),
    VORN_TEXT(PointInfo, text2),
    VORN_TEXT(PointInfo, text3),
    VORN_TEXT(PointInfo, text4),
    VORN_U32(PointInfo, number),
};
// All three texts are keys here, so KeysFit refuses the delete when any of name, text1 or text2
// lacks a NUL inside its width.
constexpr Field kPointDeleteKeyFields[] = {
    VORN_KEY(PointInfo, name),
    VORN_KEY(PointInfo, text1),
    VORN_KEY(PointInfo, text2),
};
// Texts come first, then settings, value, time and status. text4 and number sit after the
// optional-tail marker, so a reply body that ends before them still decodes, with both left zero.
constexpr Field kPointInfoReplyFields[] = {
    VORN_TEXT(PointInfo, name),
    VORN_TEXT(PointInfo, description),
    VORN_TEXT(PointInfo, unit),
    VORN_TEXT(PointInfo, text1),
    VORN_TEXT(PointInfo, text2),
    VORN_TEXT(PointInfo, text3),
    VORN_U16(PointInfo, setting1),
    VORN_U64(PointInfo, setting2),
    VORN_U32(PointInfo, setting3),
    VORN_U16(PointInfo, setting4),
    VORN_U64(PointInfo, value),
    VORN_U32(PointInfo, time),
    VORN_U16(PointInfo, status),
    VORN_OPTIONAL_TAIL(),
    VORN_TEXT(PointInfo, text4),
    VORN_U32(PointInfo, number),
};
// Here text4 and number sit among the other fields with no tail marker, so a list body that lacks
// them makes decoding return false.
constexpr Field kPointListFields[] = {
    VORN_TEXT(PointInfo, name),
    VORN_TEXT(PointInfo, description),
    VORN_TEXT(PointInfo, unit),
    VORN_TEXT(PointInfo, text1),
    VORN_TEXT(PointInfo, text2),
    VORN_TEXT(PointInfo, text3),
    VORN_TEXT(PointInfo, text4),
    VORN_U32(PointInfo, number),
    VORN_U16(PointInfo, setting1),
    VORN_U64(PointInfo, setting2),
    VORN_U32(PointInfo, setting3),
    VORN_U16(PointInfo, setting4),
    VORN_U64(PointInfo, value),
    VORN_U32(PointInfo, time),
    VORN_U16(PointInfo, status),
};
// Both fields are kRaw, copied at their full widths with no NUL handling or trimming.
constexpr Field kPointIndexEntryFields[] = {
    VORN_RAW(PointIndexEntry, data),
    VORN_RAW(PointIndexEntry, index),
};

// ---- StringPointInfo and ImagePointInfo -----------------------------------
// The two records differ only in the width of Value (and the kind of bytes it
// holds), so one template writes both field lists.

template <class T>
constexpr Field kTypedPointCreateFields[] = {
    VORN_KEY(T, name),
    VORN_TEXT(T, description),
    VORN_U32(T, setting),
    VORN_TEXT(T, unit),
    VORN_TEXT(T, text1),
    VORN_TEXT(T, text2),
    VORN_TEXT(T, text3),
    VORN_TEXT(T, text4),
    VORN_U32(T, number),
};
// Each instantiation takes its offsets from its own T, so StringPointInfo and ImagePointInfo get
// separate arrays.
template <class T>
constexpr Field kTypedPointDeleteKeyFields[] = {
    VORN_KEY(T, name),
    VORN_KEY(T, text1),
    VORN_KEY(T, text2),
};
// kValueKind sets how value travels: the string form passes kValueText and the image form
// kValueBytes. The value field is written out by hand because each VORN_ macro fixes its kind by
// name.
template <class T, FieldKind kValueKind>
constexpr Field kTypedPointInfoFields[] = {
    VORN_TEXT(T, name),
    VORN_TEXT(T, description),
    VORN_TEXT(T, unit),
    VORN_TEXT(T, text1),
    VORN_TEXT(T, text2),
    VORN_TEXT(T, text3),
    VORN_TEXT(T, text4),
    VORN_U32(T, number),
    VORN_U32(T, setting),
    Field{kValueKind, static_cast<uint32_t>(offsetof(T, value)), sizeof(T::value)},
    VORN_U32(T, time),
    VORN_U16(T, status),
};

// ---- ServiceInfo and TypeInfo ---------------------------------------------

constexpr Field kServiceCreateFields[] = {
    VORN_KEY(ServiceInfo, name),
    VORN_TEXT(ServiceInfo, description),
    VORN_TEXT(ServiceInfo, short_text),
    VORN_U16(ServiceInfo, setting1),
    VORN_U32(ServiceInfo, setting2),
};
// Only the name travels, as a key checked by KeysFit.
constexpr Field kServiceKeyFields[] = {
    VORN_KEY(ServiceInfo, name),
};
// The settings come in the opposite order from the create form: setting2 before setting1.
constexpr Field kServiceListFields[] = {
    VORN_TEXT(ServiceInfo, name),
    VORN_TEXT(ServiceInfo, description),
    VORN_TEXT(ServiceInfo, short_text),
    VORN_U32(ServiceInfo, setting2),
    VORN_U16(ServiceInfo, setting1),
};
// name is plain kText here, so KeysFit never checks it.
constexpr Field kTypeListFields[] = {
    VORN_TEXT(TypeInfo, name),
    VORN_U32(TypeInfo, number),
};

// ---- Users, identities, permissions ---------------------------------------

constexpr Field kUserFields[] = {
    VORN_KEY(UserInfo, name),
    VORN_TEXT(UserInfo, text1),
    VORN_TEXT(UserInfo, text2),
    VORN_TEXT(UserInfo, text3),
};
constexpr Field kUserKeyFields[] = {
    VORN_KEY(UserInfo, name),
};
// Only name is a key; description is ordinary text, cut on receipt to keep its NUL.
constexpr Field kIdentityFields[] = {
    VORN_KEY(IdentityInfo, name),
    VORN_TEXT(IdentityInfo, description),
};
constexpr Field kIdentityKeyFields[] = {
    VORN_KEY(IdentityInfo, name),
};
// This form has no key field, so KeysFit passes it whatever name holds; only the key form below
// checks name.
constexpr Field kPermissionFields[] = {
    VORN_TEXT(PermissionInfo, name),
    VORN_TEXT(PermissionInfo, description),
};
constexpr Field kPermissionKeyFields[] = {
    VORN_KEY(PermissionInfo, name),
};
// A bare uint16_t rather than a struct: one kU16 at offset 0, and its form's record size is two
// bytes, so a decode zeroes just those.
constexpr Field kIdentityValueFields[] = {
    Field{FieldKind::kU16, 0, sizeof(uint16_t)},
};

// ---- Instances and extend data --------------------------------------------

constexpr Field kInstanceListFields[] = {
    VORN_TEXT(InstanceInfo, name),
    VORN_U32(InstanceInfo, number1),
    VORN_U32(InstanceInfo, number2),
    VORN_TEXT(InstanceInfo, text1),
    VORN_TEXT(InstanceInfo, text2),
    VORN_TEXT(InstanceInfo, text3),
};
// The description form keys on name, while the instance list form above carries every text as
// plain kText.
constexpr Field kInstanceDescFields[] = {
    VORN_KEY(InstanceDesc, name),
    VORN_TEXT(InstanceDesc, text1),
    VORN_TEXT(InstanceDesc, text2),
    VORN_TEXT(InstanceDesc, text3),
};

// Pair form for kExtendDataForm, which points at it six times.
constexpr Field kExtendPairFields[] = {
    VORN_U32(PointExtendPair, number),
    VORN_U64(PointExtendPair, amount),
};
// Declared here, before kExtendDataFields, because VORN_NESTED stores its address.
constexpr WireForm kExtendPairForm =
    Form("PointExtendPair", sizeof(PointExtendPair), kExtendPairFields);
// The six pairs go back to back, each as number then amount, then ten texts and three extras; on
// decode each pair fills the sub-record at its own offset.
constexpr Field kExtendDataFields[] = {
    VORN_NESTED(PointExtendData, pair1, kExtendPairForm),
    VORN_NESTED(PointExtendData, pair2, kExtendPairForm),
    VORN_NESTED(PointExtendData, pair3, kExtendPairForm),
    VORN_NESTED(PointExtendData, pair4, kExtendPairForm),
    VORN_NESTED(PointExtendData, pair5, kExtendPairForm),
    VORN_NESTED(PointExtendData, pair6, kExtendPairForm),
    VORN_TEXT(PointExtendData, text1),
    VORN_TEXT(PointExtendData, text2),
    VORN_TEXT(PointExtendData, text3),
    VORN_TEXT(PointExtendData, text4),
    VORN_TEXT(PointExtendData, text5),
    VORN_TEXT(PointExtendData, text6),
    VORN_TEXT(PointExtendData, text7),
    VORN_TEXT(PointExtendData, text8),
    VORN_TEXT(PointExtendData, text9),
    VORN_TEXT(PointExtendData, text10),
    VORN_U32(PointExtendData, extra1),
    VORN_U32(PointExtendData, extra2),
    VORN_U32(PointExtendData, extra3),
};

// clang-format on

}  // namespace

// constinit forces constant initialization, so other files can read these forms during static
// initialization in any order.
constinit const WireForm kNumericValueForm =
    Form("NumericValue", sizeof(NumericValue), kNumericValueFields);
constinit const WireForm kStringValueForm =
    Form("StringValue", sizeof(StringValue), kStringValueFields);
constinit const WireForm kImageValueForm =
    Form("ImageValue", sizeof(ImageValue), kImageValueFields);

// In the create form, setting1 to setting4 come between description and unit, while the reply and
// list forms put them after the texts.
constinit const WireForm kPointCreateForm =
    Form("PointInfo create", sizeof(PointInfo), kPointCreateFields);
constinit const WireForm kPointDeleteKeyForm =
    Form("PointInfo delete", sizeof(PointInfo), kPointDeleteKeyFields);
constinit const WireForm kPointInfoReplyForm =
    Form("PointInfo reply", sizeof(PointInfo), kPointInfoReplyFields);
constinit const WireForm kPointListForm =
    Form("PointInfo list", sizeof(PointInfo), kPointListFields);
constinit const WireForm kPointIndexEntryForm =
    Form("PointIndexEntry", sizeof(PointIndexEntry), kPointIndexEntryFields);

constinit const WireForm kStringPointCreateForm = Form(
    "StringPointInfo create", sizeof(StringPointInfo), kTypedPointCreateFields<StringPointInfo>);
constinit const WireForm kStringPointDeleteKeyForm = Form(
    "StringPointInfo delete", sizeof(StringPointInfo), kTypedPointDeleteKeyFields<StringPointInfo>);
constinit const WireForm kStringPointInfoForm =
    Form("StringPointInfo", sizeof(StringPointInfo),
         kTypedPointInfoFields<StringPointInfo, FieldKind::kValueText>);
constinit const WireForm kImagePointCreateForm =
    Form("ImagePointInfo create", sizeof(ImagePointInfo), kTypedPointCreateFields<ImagePointInfo>);
constinit const WireForm kImagePointDeleteKeyForm = Form(
    "ImagePointInfo delete", sizeof(ImagePointInfo), kTypedPointDeleteKeyFields<ImagePointInfo>);
constinit const WireForm kImagePointInfoForm =
    Form("ImagePointInfo", sizeof(ImagePointInfo),
         kTypedPointInfoFields<ImagePointInfo, FieldKind::kValueBytes>);

constinit const WireForm kServiceCreateForm =
    Form("ServiceInfo create", sizeof(ServiceInfo), kServiceCreateFields);
constinit const WireForm kServiceKeyForm =
    Form("ServiceInfo key", sizeof(ServiceInfo), kServiceKeyFields);
constinit const WireForm kServiceListForm =
    Form("ServiceInfo list", sizeof(ServiceInfo), kServiceListFields);
constinit const WireForm kTypeListForm = Form("TypeInfo", sizeof(TypeInfo), kTypeListFields);

constinit const WireForm kUserForm = Form("UserInfo", sizeof(UserInfo), kUserFields);
constinit const WireForm kUserKeyForm = Form("UserInfo key", sizeof(UserInfo), kUserKeyFields);
constinit const WireForm kIdentityForm =
    Form("IdentityInfo", sizeof(IdentityInfo), kIdentityFields);
constinit const WireForm kIdentityKeyForm =
    Form("IdentityInfo name", sizeof(IdentityInfo), kIdentityKeyFields);
constinit const WireForm kPermissionForm =
    Form("PermissionInfo", sizeof(PermissionInfo), kPermissionFields);
constinit const WireForm kPermissionKeyForm =
    Form("PermissionInfo name", sizeof(PermissionInfo), kPermissionKeyFields);
constinit const WireForm kIdentityValueForm =
    Form("identity value", sizeof(uint16_t), kIdentityValueFields);

constinit const WireForm kInstanceListForm =
    Form("InstanceInfo", sizeof(InstanceInfo), kInstanceListFields);
constinit const WireForm kInstanceDescForm =
    Form("InstanceDesc", sizeof(InstanceDesc), kInstanceDescFields);
// Defined in the public section so that the lists below can nest it.
constinit const WireForm kExtendDataForm =
    Form("PointExtendData", sizeof(PointExtendData), kExtendDataFields);

namespace {
// clang-format off
constexpr Field kExtendBackUpFields[] = {
    VORN_U32(PointExtendBackUpData, back_up_number),
    VORN_NESTED(PointExtendBackUpData, data, kExtendDataForm),
};
// The presence flag guards the extend sub-record. Encoding writes 0 and stops when every byte of
// extend is zero, and otherwise writes 1 followed by the nested extend fields. A 0 flag on decode
// leaves extend zero.
constexpr Field kHistoryPointExFields[] = {
    VORN_NESTED(HistoryPointInfoEx, point, kPointListForm),
    VORN_PRESENCE(HistoryPointInfoEx, extend),
    VORN_NESTED(HistoryPointInfoEx, extend, kExtendDataForm),
};
// clang-format on
}  // namespace

// The backup body is back_up_number followed by the whole extend form.
constinit const WireForm kExtendBackUpForm =
    Form("PointExtendBackUpData", sizeof(PointExtendBackUpData), kExtendBackUpFields);
constinit const WireForm kHistoryPointExForm =
    Form("HistoryPointInfoEx", sizeof(HistoryPointInfoEx), kHistoryPointExFields);

// Holds all thirty forms defined outside the anonymous namespace; kExtendPairForm is reached only
// through kExtendDataForm. The array's size is kRecordFormCount, so more entries fail to compile
// and fewer leave null pointers at the end.
const WireForm* const kAllRecordForms[kRecordFormCount] = {
    &kNumericValueForm,
    &kStringValueForm,
    &kImageValueForm,
    &kPointCreateForm,
    &kPointDeleteKeyForm,
    &kPointInfoReplyForm,
    &kPointListForm,
    &kPointIndexEntryForm,
    &kStringPointCreateForm,
    &kStringPointDeleteKeyForm,
    &kStringPointInfoForm,
    &kImagePointCreateForm,
    &kImagePointDeleteKeyForm,
    &kImagePointInfoForm,
    &kServiceCreateForm,
    &kServiceKeyForm,
    &kServiceListForm,
    &kTypeListForm,
    &kUserForm,
    &kUserKeyForm,
    &kIdentityForm,
    &kIdentityKeyForm,
    &kPermissionForm,
    &kPermissionKeyForm,
    &kIdentityValueForm,
    &kInstanceListForm,
    &kInstanceDescForm,
    &kExtendDataForm,
    &kExtendBackUpForm,
    &kHistoryPointExForm,
};

}  // namespace vorn
