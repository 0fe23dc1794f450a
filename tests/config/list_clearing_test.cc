// Which list exports clear the caller's whole array before anything else and
// which leave it as it was: seen on a key that was never connected, where
// every list answers -1001 with its count 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "VornProxyApi.h"
#include "support/guarded_array.h"
#include "support/library_key.h"

namespace vorn::testing {
namespace {

// Every call is told three elements, so each expected clear size below is three records of that
// call's type, for example 3 * sizeof(PointIndexEntry) for GetPointIndexes.
constexpr uint32_t kCapacity = 3;

// Raw storage for any record array of kCapacity elements, with a guard.
struct Storage {
  // Three of the largest record give room for three elements of any record type the cases use.
  // ClearedExactly expects every byte an export did not clear to read 0x5A, so it relies on
  // GuardedArray filling its elements with that byte.
  GuardedArray<ImagePointInfo> bytes{kCapacity};  // the largest record
  template <class T>
  T* As() {
    // The same bytes are handed to each export as the record type it expects. Three T fit because
    // no T is larger than ImagePointInfo.
    return reinterpret_cast<T*>(bytes.data());
  }
  // True when the first n bytes are zero and the rest still hold the fill.
  bool ClearedExactly(size_t n) const {
    // const is cast away only so data() can be reached; the bytes are only read.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(const_cast<Storage*>(this)->bytes.data());
    // The loop covers the whole storage, not just the first n bytes, so a write past the cleared
    // prefix also fails the check.
    for (size_t i = 0; i < kCapacity * sizeof(ImagePointInfo); ++i) {
      // With n = 0 every byte must still read 0x5A, meaning the export left the array exactly as
      // it was.
      if (p[i] != (i < n ? 0 : 0x5A)) return false;
    }
    return true;
  }
};

// One list export, wrapped in a common signature, together with the number of leading bytes it
// must zero in its first array.
struct ClearCase {
  const char* label;
  // Two storages are passed because GetPointIdentities and LoadAllUsers take two output arrays;
  // the other wrappers ignore the second one.
  std::function<int32_t(uint32_t key, Storage&, Storage&, int32_t*)> call;
  size_t cleared_bytes;  // of the first array; the second array clears alike
};

// Six empty filter texts for the four history point list exports.
const char* const kSix[] = {"", "", "", "", "", ""};

// Built fresh for each run. svc and id are zeroed records, captured by value so the lambdas keep
// their own copies after Cases returns.
std::vector<ClearCase> Cases() {
  ServiceInfo svc{};
  IdentityInfo id{};
  return {
      {"GetPointIndexes",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         // The index exports report their count as uint32_t, so the int32_t count is passed
         // reinterpreted; the test reads it back as int32_t, which works for the expected 0.
         return GetPointIndexes(k, "", a.As<PointIndexEntry>(), kCapacity,
                                reinterpret_cast<uint32_t*>(c));
       },
       kCapacity * sizeof(PointIndexEntry)},
      {"GetStringPointIndexes",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetStringPointIndexes(k, "", a.As<PointIndexEntry>(), kCapacity,
                                      reinterpret_cast<uint32_t*>(c));
       },
       0},
      {"GetImagePointIndexes",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetImagePointIndexes(k, "", a.As<PointIndexEntry>(), kCapacity,
                                     reinterpret_cast<uint32_t*>(c));
       },
       0},
      {"GetPointIdentities",
       [](uint32_t k, Storage& a, Storage& b, int32_t* c) {
         // The second array holds uint16_t values, so clearing three of them zeroes 3 * 2 = 6
         // bytes of the second storage.
         return GetPointIdentities(k, "p", a.As<IdentityInfo>(), b.As<uint16_t>(), kCapacity, c);
       },
       kCapacity * sizeof(IdentityInfo)},
      {"LoadAllServices",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return LoadAllServices(k, a.As<ServiceInfo>(), kCapacity, c);
       },
       0},
      {"LoadAllTypes",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return LoadAllTypes(k, a.As<TypeInfo>(), kCapacity, c);
       },
       kCapacity * sizeof(TypeInfo)},
      {"LoadAllUsers",
       [](uint32_t k, Storage& a, Storage& b, int32_t* c) {
         return LoadAllUsers(k, a.As<UserInfo>(), b.As<IdentityInfo>(), kCapacity, c);
       },
       0},
      {"LoadAllIdentity",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return LoadAllIdentity(k, a.As<IdentityInfo>(), kCapacity, c);
       },
       0},
      {"LoadAllPermission",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return LoadAllPermission(k, a.As<PermissionInfo>(), kCapacity, c);
       },
       0},
      {"LoadIdentityPermission",
       [id](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return LoadIdentityPermission(k, id, a.As<PermissionInfo>(), kCapacity, c);
       },
       0},
      {"GetPointInstances",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetPointInstances(k, a.As<InstanceInfo>(), kCapacity, c);
       },
       kCapacity * sizeof(InstanceInfo)},
      {"GetPointInstancesUnderType",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetPointInstancesUnderType(k, "t", a.As<InstanceInfo>(), kCapacity, c);
       },
       kCapacity * sizeof(InstanceInfo)},
      {"SearchInstance",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return SearchInstance(k, "", "", "", "", a.As<InstanceInfo>(), kCapacity, c);
       },
       kCapacity * sizeof(InstanceInfo)},
      {"GetInstancePoints",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetInstancePoints(k, "i", 0, 0, a.As<PointInfo>(), kCapacity, c);
       },
       kCapacity * sizeof(PointInfo)},
      {"GetInstanceStringPoints",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetInstanceStringPoints(k, "i", 0, 0, a.As<StringPointInfo>(), kCapacity, c);
       },
       0},
      {"GetInstanceImagePoints",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetInstanceImagePoints(k, "i", 0, 0, a.As<ImagePointInfo>(), kCapacity, c);
       },
       0},
      {"SearchPointExtendBackUpData",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return SearchPointExtendBackUpData(k, "p", 0, 1, a.As<PointExtendBackUpData>(), kCapacity,
                                            c);
       },
       0},
      {"GetHistoryPoints",
       [svc](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetHistoryPoints(k, svc, kSix[0], kSix[1], kSix[2], kSix[3], kSix[4], kSix[5],
                                 a.As<PointInfo>(), kCapacity, c);
       },
       0},
      {"GetHistoryPointsEX",
       [svc](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetHistoryPointsEX(k, svc, kSix[0], kSix[1], kSix[2], kSix[3], kSix[4], kSix[5],
                                   a.As<HistoryPointInfoEx>(), kCapacity, c);
       },
       0},
      {"GetStringHistoryPoints",
       [svc](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetStringHistoryPoints(k, svc, kSix[0], kSix[1], kSix[2], kSix[3], kSix[4], kSix[5],
                                       a.As<StringPointInfo>(), kCapacity, c);
       },
       0},
      {"GetImageHistoryPoints",
       [svc](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetImageHistoryPoints(k, svc, kSix[0], kSix[1], kSix[2], kSix[3], kSix[4], kSix[5],
                                      a.As<ImagePointInfo>(), kCapacity, c);
       },
       0},
      {"GetPointsUnderHistory",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetPointsUnderHistory(k, "h", 0, 0, a.As<PointInfo>(), kCapacity, c);
       },
       kCapacity * sizeof(PointInfo)},
      {"GetPointsUnderStringHistory",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetPointsUnderStringHistory(k, "h", 0, 0, a.As<StringPointInfo>(), kCapacity, c);
       },
       0},
      {"GetPointsUnderImageHistory",
       [](uint32_t k, Storage& a, Storage&, int32_t* c) {
         return GetPointsUnderImageHistory(k, "h", 0, 0, a.As<ImagePointInfo>(), kCapacity, c);
       },
       0},
  };
}

// Storage is rebuilt for every case, so each export is judged on freshly filled, guarded arrays.
TEST(ListClearing, EachListClearsExactlyWhatItShould) {
  // Without a connection every export fails before sending anything, which isolates what it does
  // to its outputs on entry.
  LibraryKey key;  // never connected
  for (const ClearCase& c : Cases()) {
    Storage first, second;
    // 77 rather than 0, so a list that left the count as it found it fails the check below.
    int32_t count = 77;
    EXPECT_EQ(c.call(key, first, second, &count), VORN_E_NOT_STARTED) << c.label;
    EXPECT_EQ(count, 0) << c.label;
    EXPECT_TRUE(first.ClearedExactly(c.cleared_bytes)) << c.label;
    // Only GetPointIdentities is expected to zero its second array (three uint16_t values, 6
    // bytes). LoadAllUsers must leave its second array untouched.
    size_t second_cleared = std::string(c.label) == "GetPointIdentities" ? kCapacity * 2 : 0;
    EXPECT_TRUE(second.ClearedExactly(second_cleared)) << c.label;
    // An intact guard shows that no export wrote past the three elements it was told about.
    EXPECT_TRUE(first.bytes.GuardIntact() && second.bytes.GuardIntact()) << c.label;
  }
}

}  // namespace
}  // namespace vorn::testing
