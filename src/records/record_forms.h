// Every record's wire forms, each written once as a field list (see
// record_codec.h for the field kinds). The library encodes requests and
// decodes replies with them; the devserver decodes requests and encodes
// replies with the same lists, so the two sides cannot drift apart.
//
// Where a record travels in several orders, each order is its own form:
//   PointInfo        create/update, delete key, GetPointInfo reply (with its
//                    optional Text4/Number tail), list record
//   String/ImagePointInfo
//                    create/update, delete key, info reply = list record
//   ServiceInfo      create/update (u16 before u32), delete key,
//                    LoadAllServices record (u32 before u16)
// Names marked as keys (kKeyText) are refused when they fill their field.
#pragma once

#include "VornProxyApi.h"
#include "records/record_codec.h"

namespace vorn {

// Value records: real-time replies, GetPointStat.
extern const WireForm kNumericValueForm;  // u32 time, f64 value, u16 status
extern const WireForm kStringValueForm;   // u32 time, wire string value, u16 status
extern const WireForm kImageValueForm;    // u32 time, wire string data, u16 status

// PointInfo.
extern const WireForm kPointCreateForm;      // create/update order, without the identity list
extern const WireForm kPointDeleteKeyForm;   // Name, Text1, Text2
extern const WireForm kPointInfoReplyForm;   // GetPointInfo order, Text4 and Number optional
extern const WireForm kPointListForm;        // list record: seven texts, 34 bytes of numbers
extern const WireForm kPointIndexEntryForm;  // 68 bytes copied unchanged

// StringPointInfo and ImagePointInfo.
extern const WireForm kStringPointCreateForm;
extern const WireForm kStringPointDeleteKeyForm;
extern const WireForm kStringPointInfoForm;  // info reply and list record
extern const WireForm kImagePointCreateForm;
extern const WireForm kImagePointDeleteKeyForm;
extern const WireForm kImagePointInfoForm;

// ServiceInfo and TypeInfo.
extern const WireForm kServiceCreateForm;
extern const WireForm kServiceKeyForm;   // Name
extern const WireForm kServiceListForm;  // LoadAllServices record
extern const WireForm kTypeListForm;

// Users, identities, permissions.
extern const WireForm kUserForm;           // Name, Text1, Text2, Text3 (requests and lists)
extern const WireForm kUserKeyForm;        // Name
extern const WireForm kIdentityForm;       // Name, Description
extern const WireForm kIdentityKeyForm;    // Name; also a user's identity and a point's identity
extern const WireForm kPermissionForm;     // Name, Description (lists)
extern const WireForm kPermissionKeyForm;  // Name (an identity's permission list)
// The u16 value of a point's identity entry, a 2-byte record of its own array.
extern const WireForm kIdentityValueForm;

// Instances and extend data.
extern const WireForm kInstanceListForm;
extern const WireForm kInstanceDescForm;
extern const WireForm kExtendDataForm;
extern const WireForm kExtendBackUpForm;
// GetHistoryPointsEX record: PointInfo list record, u32 presence flag, then
// the extend data when the flag is non-zero.
extern const WireForm kHistoryPointExForm;

// Every form above, for the code that walks them all (tests, fuzzing).
inline constexpr size_t kRecordFormCount = 30;
extern const WireForm* const kAllRecordForms[kRecordFormCount];

}  // namespace vorn
