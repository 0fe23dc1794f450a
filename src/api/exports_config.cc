// Configuration objects: points, string and image points, services and
// types, users, identities and permissions, instances and extend data.
//
// Exports that take a record by value and answer with a status use
// ForwardStarted (-1001 before the operation); lists forward like the others
// so that their count and array rules hold also on a stopped proxy.
#include "VornProxyApi.h"
#include "config/instances.h"
#include "config/points.h"
#include "config/services.h"
#include "config/typed_points.h"
#include "config/users.h"
#include "transport/keyed_calls.h"

using vorn::Forward;
using vorn::ForwardStarted;
using vorn::ServiceKind;

extern "C" {

// ---- Numeric point definitions ---------------------------------------------

VORN_API int32_t VORN_CALL CreatePoint(uint32_t key, PointInfo point, const IdentityInfo*,
                                       const uint16_t*) {
  // Creation goes through ForwardStarted with the point record taken by value, so a stopped proxy
  // answers with the not-started status instead of reaching vorn::CreatePoint.
  return ForwardStarted(key, &vorn::CreatePoint, point);
}

VORN_API int32_t VORN_CALL UpdatePoint(uint32_t key, PointInfo point, const IdentityInfo*,
                                       const uint16_t*) {
  // Update shares CreatePoint's signature and its started-proxy gate; which fields of the record
  // identify the point is decided inside vorn::UpdatePoint.
  return ForwardStarted(key, &vorn::UpdatePoint, point);
}

// Deletion takes the whole point record rather than a name, unlike the lookups below, and is gated
// like the other record-taking writes.
VORN_API int32_t VORN_CALL DeletePoint(uint32_t key, PointInfo point) {
  return ForwardStarted(key, &vorn::DeletePoint, point);
}

VORN_API int32_t VORN_CALL GetPointInfo(uint32_t key, const char* name, PointInfo* out) {
  // Lookups by name use Forward rather than ForwardStarted; the name pointer and the output record
  // go straight to vorn::GetPointInfo.
  return Forward(key, &vorn::GetPointInfo, name, out);
}

VORN_API int32_t VORN_CALL GetPointID(uint32_t key, const char* name, uint32_t* id) {
  // The id written here is whatever vorn::GetPointID writes, with no translation in this layer.
  return Forward(key, &vorn::GetPointID, name, id);
}

VORN_API int32_t VORN_CALL GetPointIndexes(uint32_t key, const char* selection,
                                           PointIndexEntry* out, uint16_t capacity,
                                           uint32_t* count) {
  // capacity is 16-bit here, so one call can ask for at most 65535 index entries, while the string
  // and image variants take a 32-bit capacity; count is unsigned in these three index exports but
  // signed in the other lists of this file.
  return Forward(key, &vorn::GetPointIndexes, selection, out, capacity, count);
}

VORN_API int32_t VORN_CALL GetPointStat(uint32_t key, const char* name, NumericValue* out) {
  return Forward(key, &vorn::GetPointStat, name, out);
}

// Only a name is passed and nothing is written back, so the returned status is the sole result.
VORN_API int32_t VORN_CALL TracePoint(uint32_t key, const char* name) {
  return Forward(key, &vorn::TracePoint, name);
}

VORN_API int32_t VORN_CALL GetPointIdentities(uint32_t key, const char* name,
                                              IdentityInfo* identities, uint16_t* values,
                                              uint16_t capacity, int32_t* count) {
  // identities and values are two output arrays sharing one capacity, so each must have room for
  // capacity elements.
  return Forward(key, &vorn::GetPointIdentities, name, identities, values, capacity, count);
}

// ---- String and image point definitions ------------------------------------

VORN_API int32_t VORN_CALL CreateStringPoint(uint32_t key, StringPointInfo point) {
  // String points have their own record type but otherwise mirror CreatePoint, including the
  // started-proxy gate; this family has no identity or value parameters.
  return ForwardStarted(key, &vorn::CreateStringPoint, point);
}

VORN_API int32_t VORN_CALL UpdateStringPoint(uint32_t key, StringPointInfo point) {
  return ForwardStarted(key, &vorn::UpdateStringPoint, point);
}

VORN_API int32_t VORN_CALL DeleteStringPoint(uint32_t key, StringPointInfo point) {
  return ForwardStarted(key, &vorn::DeleteStringPoint, point);
}

VORN_API int32_t VORN_CALL GetStringPointInfo(uint32_t key, const char* name,
                                              StringPointInfo* out) {
  return Forward(key, &vorn::GetStringPointInfo, name, out);
}

VORN_API int32_t VORN_CALL GetStringPointIndexes(uint32_t key, const char* selection,
                                                 PointIndexEntry* out, uint32_t capacity,
                                                 uint32_t* count) {
  // Same shape as GetPointIndexes except for the 32-bit capacity; all three index exports fill the
  // shared PointIndexEntry type, so one buffer type serves them all.
  return Forward(key, &vorn::GetStringPointIndexes, selection, out, capacity, count);
}

VORN_API int32_t VORN_CALL CreateImagePoint(uint32_t key, ImagePointInfo point) {
  // Image points repeat the string-point pattern with ImagePointInfo, each write gated through
  // ForwardStarted.
  return ForwardStarted(key, &vorn::CreateImagePoint, point);
}

VORN_API int32_t VORN_CALL UpdateImagePoint(uint32_t key, ImagePointInfo point) {
  return ForwardStarted(key, &vorn::UpdateImagePoint, point);
}

VORN_API int32_t VORN_CALL DeleteImagePoint(uint32_t key, ImagePointInfo point) {
  return ForwardStarted(key, &vorn::DeleteImagePoint, point);
}

VORN_API int32_t VORN_CALL GetImagePointInfo(uint32_t key, const char* name, ImagePointInfo* out) {
  return Forward(key, &vorn::GetImagePointInfo, name, out);
}

VORN_API int32_t VORN_CALL GetImagePointIndexes(uint32_t key, const char* selection,
                                                PointIndexEntry* out, uint32_t capacity,
                                                uint32_t* count) {
  return Forward(key, &vorn::GetImagePointIndexes, selection, out, capacity, count);
}

// ---- Services, types and history information -------------------------------

VORN_API int32_t VORN_CALL CreateServ(uint32_t key, ServiceInfo service) {
  // Numeric, string and image services share vorn::CreateService, vorn::UpdateService and
  // vorn::DeleteService; the nine exports differ only in the ServiceKind they pin, kNumeric for
  // the Serv family.
  return ForwardStarted(key, &vorn::CreateService, ServiceKind::kNumeric, service);
}

VORN_API int32_t VORN_CALL UpdateServ(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::UpdateService, ServiceKind::kNumeric, service);
}

VORN_API int32_t VORN_CALL DeleteServ(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::DeleteService, ServiceKind::kNumeric, service);
}

VORN_API int32_t VORN_CALL CreateStringService(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::CreateService, ServiceKind::kString, service);
}

VORN_API int32_t VORN_CALL UpdateStringService(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::UpdateService, ServiceKind::kString, service);
}

VORN_API int32_t VORN_CALL DeleteStringService(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::DeleteService, ServiceKind::kString, service);
}

VORN_API int32_t VORN_CALL CreateImageService(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::CreateService, ServiceKind::kImage, service);
}

VORN_API int32_t VORN_CALL UpdateImageService(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::UpdateService, ServiceKind::kImage, service);
}

VORN_API int32_t VORN_CALL DeleteImageService(uint32_t key, ServiceInfo service) {
  return ForwardStarted(key, &vorn::DeleteService, ServiceKind::kImage, service);
}

VORN_API int32_t VORN_CALL LoadAllServices(uint32_t key, ServiceInfo* out, uint16_t capacity,
                                           int32_t* count) {
  // LoadAllServices takes no ServiceKind, unlike the writes above, and a 16-bit capacity, while
  // LoadAllTypes below takes a 32-bit one.
  return Forward(key, &vorn::LoadAllServices, out, capacity, count);
}

VORN_API int32_t VORN_CALL LoadAllTypes(uint32_t key, TypeInfo* out, uint32_t capacity,
                                        int32_t* count) {
  return Forward(key, &vorn::LoadAllTypes, out, capacity, count);
}

VORN_API int32_t VORN_CALL LoadHistoryInfo(uint32_t key, ServiceInfo service, uint64_t* first,
                                           uint64_t* second) {
  // Although it fills outputs rather than writing a record, this export takes the service by value
  // and so uses ForwardStarted; first and second are two 64-bit outputs filled by
  // vorn::LoadHistoryInfo.
  return ForwardStarted(key, &vorn::LoadHistoryInfo, service, first, second);
}

// ---- Users, identities and permissions -------------------------------------

VORN_API int32_t VORN_CALL CreateUser(uint32_t key, UserInfo user, IdentityInfo identity) {
  // The user and identity records travel together by value through one gated call.
  return ForwardStarted(key, &vorn::CreateUser, user, identity);
}

VORN_API int32_t VORN_CALL UpdateUser(uint32_t key, UserInfo user, IdentityInfo identity) {
  return ForwardStarted(key, &vorn::UpdateUser, user, identity);
}

// Deletion needs only the user record, with no identity.
VORN_API int32_t VORN_CALL DeleteUser(uint32_t key, UserInfo user) {
  return ForwardStarted(key, &vorn::DeleteUser, user);
}

VORN_API int32_t VORN_CALL LoadAllUsers(uint32_t key, UserInfo* users, IdentityInfo* identities,
                                        uint16_t capacity, int32_t* count) {
  // users and identities are output arrays sharing one 16-bit capacity, so each needs room for
  // capacity entries.
  return Forward(key, &vorn::LoadAllUsers, users, identities, capacity, count);
}

VORN_API int32_t VORN_CALL CreateIdentity(uint32_t key, IdentityInfo identity,
                                          const PermissionInfo* permissions,
                                          uint16_t permission_count) {
  // permissions points to permission_count records passed on as is; the 16-bit count allows at
  // most 65535 per call.
  return ForwardStarted(key, &vorn::CreateIdentity, identity, permissions, permission_count);
}

VORN_API int32_t VORN_CALL UpdateIdentity(uint32_t key, IdentityInfo identity,
                                          const PermissionInfo* permissions,
                                          uint16_t permission_count) {
  return ForwardStarted(key, &vorn::UpdateIdentity, identity, permissions, permission_count);
}

VORN_API int32_t VORN_CALL DeleteIdentity(uint32_t key, IdentityInfo identity) {
  // Deleting an identity takes only its record, with no permission array.
  return ForwardStarted(key, &vorn::DeleteIdentity, identity);
}

VORN_API int32_t VORN_CALL LoadAllIdentity(uint32_t key, IdentityInfo* out, uint16_t capacity,
                                           int32_t* count) {
  return Forward(key, &vorn::LoadAllIdentity, out, capacity, count);
}

VORN_API int32_t VORN_CALL LoadAllPermission(uint32_t key, PermissionInfo* out, uint16_t capacity,
                                             int32_t* count) {
  return Forward(key, &vorn::LoadAllPermission, out, capacity, count);
}

VORN_API int32_t VORN_CALL LoadIdentityPermission(uint32_t key, IdentityInfo identity,
                                                  PermissionInfo* out, uint16_t capacity,
                                                  int32_t* count) {
  // Takes the identity by value yet uses Forward, following the list rule rather than the
  // record-write rule.
  return Forward(key, &vorn::LoadIdentityPermission, identity, out, capacity, count);
}

VORN_API int32_t VORN_CALL GetCurrentLoginIdentity(uint32_t key, IdentityInfo* out) {
  return Forward(key, &vorn::GetCurrentLoginIdentity, out);
}

// ---- Instances and extend data ---------------------------------------------

VORN_API int32_t VORN_CALL GetPointInstances(uint32_t key, InstanceInfo* out, uint32_t capacity,
                                             int32_t* count) {
  // Instance lists take a 32-bit capacity and a signed count.
  return Forward(key, &vorn::GetPointInstances, out, capacity, count);
}

VORN_API int32_t VORN_CALL GetPointInstancesUnderType(uint32_t key, const char* type_name,
                                                      InstanceInfo* out, uint32_t capacity,
                                                      int32_t* count) {
  // type_name is passed on to vorn::GetPointInstancesUnderType without any check in this layer.
  return Forward(key, &vorn::GetPointInstancesUnderType, type_name, out, capacity, count);
}

VORN_API int32_t VORN_CALL SearchInstance(uint32_t key, const char* text1, const char* text2,
                                          const char* text3, const char* text4, InstanceInfo* out,
                                          uint32_t capacity, int32_t* count) {
  // The four text arguments are forwarded in order and unchecked here.
  return Forward(key, &vorn::SearchInstance, text1, text2, text3, text4, out, capacity, count);
}

VORN_API int32_t VORN_CALL GetInstancePoints(uint32_t key, const char* instance, uint32_t selector1,
                                             uint32_t selector2, PointInfo* out, uint32_t capacity,
                                             int32_t* count) {
  // selector1 and selector2 pass through unchanged; the numeric, string and image variants share
  // this argument order and differ only in the record type of out.
  return Forward(key, &vorn::GetInstancePoints, instance, selector1, selector2, out, capacity,
                 count);
}

VORN_API int32_t VORN_CALL GetInstanceStringPoints(uint32_t key, const char* instance,
                                                   uint32_t selector1, uint32_t selector2,
                                                   StringPointInfo* out, uint32_t capacity,
                                                   int32_t* count) {
  return Forward(key, &vorn::GetInstanceStringPoints, instance, selector1, selector2, out, capacity,
                 count);
}

VORN_API int32_t VORN_CALL GetInstanceImagePoints(uint32_t key, const char* instance,
                                                  uint32_t selector1, uint32_t selector2,
                                                  ImagePointInfo* out, uint32_t capacity,
                                                  int32_t* count) {
  return Forward(key, &vorn::GetInstanceImagePoints, instance, selector1, selector2, out, capacity,
                 count);
}

VORN_API int32_t VORN_CALL CreateOrUpdateInstanceDesc(uint32_t key, InstanceDesc desc) {
  // Create and update share one export; the by-value InstanceDesc puts it behind ForwardStarted.
  return ForwardStarted(key, &vorn::CreateOrUpdateInstanceDesc, desc);
}

VORN_API int32_t VORN_CALL RemoveInstanceDesc(uint32_t key, const char* instance) {
  // Removal takes only the instance name, so it uses Forward, unlike the create-or-update above.
  return Forward(key, &vorn::RemoveInstanceDesc, instance);
}

VORN_API int32_t VORN_CALL GetInstanceDescID(uint32_t key, const char* instance, uint32_t* id) {
  return Forward(key, &vorn::GetInstanceDescID, instance, id);
}

VORN_API int32_t VORN_CALL CreateOrUpdatePointExtendData(uint32_t key, const char* point,
                                                         PointExtendData data) {
  // The extend data record is taken by value with the point name, so this write is gated; search
  // and delete below take only a name and use Forward.
  return ForwardStarted(key, &vorn::CreateOrUpdatePointExtendData, point, data);
}

VORN_API int32_t VORN_CALL SearchPointExtendData(uint32_t key, const char* point,
                                                 PointExtendData* out) {
  return Forward(key, &vorn::SearchPointExtendData, point, out);
}

VORN_API int32_t VORN_CALL DeletePointExtendData(uint32_t key, const char* point) {
  return Forward(key, &vorn::DeletePointExtendData, point);
}

VORN_API int32_t VORN_CALL SearchPointExtendBackUpData(uint32_t key, const char* point,
                                                       uint32_t start, uint32_t end,
                                                       PointExtendBackUpData* out,
                                                       uint32_t capacity, int32_t* count) {
  // start and end are 32-bit values passed on unchanged; out must hold capacity
  // PointExtendBackUpData records.
  return Forward(key, &vorn::SearchPointExtendBackUpData, point, start, end, out, capacity, count);
}

}  // extern "C"
