// Fuzz target of the reply loops: arbitrary bytes as everything a server
// answers, read by the exports that ask, without a socket.
//
// The input is one stream of answers. A proxy started offline takes it as
// its received bytes; what it sends goes nowhere. The exports below (every
// kind of answer: status, final status, record, list, the -1004 rule, names
// in batches with requests in flight, numeric history blocks, string and
// image blocks with Snappy, matrices, configuration lists) then run one
// after the other on the same stream, each reading the packets it is given;
// the first input byte picks which export goes first. The outputs are heap
// arrays of exactly their capacity, so AddressSanitizer sees any write past
// them; a result may be anything, the process must not fail.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "VornProxyApi.h"
#include "transport/proxy.h"
#include "transport/registry.h"

namespace {

constexpr uint32_t kCap = 8;
const char* const kNames[] = {"a", "b.c", "d"};
constexpr int32_t kNameCount = 3;
// Enough names for four requests of a list (118 numeric names or 2 image
// names to a request): after the first two answers the rest of the call's
// requests are in flight together, so the answers that follow are read as
// a pipelined stream, a bad one among them leaving the others to be dropped.
constexpr int32_t kManyNumericNames = 3 * 118 + 1;
constexpr int32_t kManyImageNames = 3 * 2 + 1;

const char* const* ManyNames() {
  static const char* const* const names = [] {
    auto* all = new const char*[kManyNumericNames];
    for (int32_t i = 0; i < kManyNumericNames; ++i) all[i] = "n";
    return all;
  }();
  return names;
}

// An output of exactly N elements on the heap, taken once and reused by
// every input (zeroing a few image arrays of 10 KB each for every input was
// most of the time the target spent outside the library).
template <class T, size_t N>
T* Array() {
  static T* const array = new T[N]();
  return array;
}

using Op = std::function<void(uint32_t key)>;

const std::vector<Op>& Ops() {
  static const std::vector<Op> ops = {
      [](uint32_t k) { GetRTValue(k, "a", Array<NumericValue, 1>()); },
      [](uint32_t k) { GetStringRTValue(k, "a", Array<StringValue, 1>()); },
      [](uint32_t k) { GetImageRTValue(k, "a", Array<ImageValue, 1>()); },
      [](uint32_t k) { GetRTValueList(k, kNames, Array<NumericValue, 3>(), kNameCount); },
      [](uint32_t k) { GetStringRTValueList(k, kNames, Array<StringValue, 3>(), kNameCount); },
      [](uint32_t k) { GetImageRTValueList(k, kNames, Array<ImageValue, 3>(), kNameCount); },
      [](uint32_t k) {
        GetRTValueList(k, ManyNames(), Array<NumericValue, kManyNumericNames>(), kManyNumericNames);
      },
      [](uint32_t k) {
        GetImageRTValueList(k, ManyNames(), Array<ImageValue, kManyImageNames>(), kManyImageNames);
      },
      [](uint32_t k) {
        uint32_t n = 0;
        GetHistRaw(k, "a", 0, 100000, Array<NumericValue, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        uint32_t n = 0;
        GetHistSnap(k, "a", 0, 100000, 10, Array<NumericValue, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        uint32_t n = 0;
        GetHistStat(k, "a", 0, 100000, 10, Array<StatisticsValue, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        GetStringHistRaw(k, "a", 0, 100000, Array<StringValue, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        GetImageHistRaw(k, "a", 0, 100000, Array<ImageValue, 2>(), 2, &n);
      },
      [](uint32_t k) { GetHistMatrix(k, kNames, 1000, Array<NumericValue, 3>(), kNameCount); },
      [](uint32_t k) { GetStringHistMatrix(k, kNames, 1000, Array<StringValue, 3>(), kNameCount); },
      [](uint32_t k) { GetImageHistMatrix(k, kNames, 1000, Array<ImageValue, 3>(), kNameCount); },
      [](uint32_t k) {
        int32_t n = 0;
        GetHistoryPoints(k, ServiceInfo{}, "", "", "", "", "", "", Array<PointInfo, kCap>(), kCap,
                         &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        GetHistoryPointsEX(k, ServiceInfo{}, "", "", "", "", "", "", Array<HistoryPointInfoEx, 2>(),
                           2, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        GetPointsUnderHistory(k, "h", 0, 0, Array<PointInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        GetInstancePoints(k, "i", 0, 0, Array<PointInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        LoadAllUsers(k, Array<UserInfo, kCap>(), Array<IdentityInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        LoadAllServices(k, Array<ServiceInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        LoadAllTypes(k, Array<TypeInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        LoadAllIdentity(k, Array<IdentityInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        LoadAllPermission(k, Array<PermissionInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        GetPointIdentities(k, "a", Array<IdentityInfo, kCap>(), Array<uint16_t, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        int32_t n = 0;
        SearchInstance(k, "", "", "", "", Array<InstanceInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) {
        uint32_t n = 0;
        GetPointIndexes(k, "", Array<PointIndexEntry, kCap>(), kCap, &n);
      },
      [](uint32_t k) { GetPointInfo(k, "a", Array<PointInfo, 1>()); },
      [](uint32_t k) { GetPointStat(k, "a", Array<NumericValue, 1>()); },
      [](uint32_t k) { SearchPointExtendData(k, "a", Array<PointExtendData, 1>()); },
      [](uint32_t k) {
        uint64_t a = 0, b = 0;
        LoadHistoryInfo(k, ServiceInfo{}, &a, &b);
      },
      [](uint32_t k) { CreatePoint(k, PointInfo{}, nullptr, nullptr); },
      [](uint32_t k) { DeletePointData(k, "a", 0, 100); },
      [](uint32_t k) {
        NumericValue v{};
        UpdatePointData(k, "a", &v, 1);
      },
      [](uint32_t k) { TracePoint(k, "a"); },
      [](uint32_t k) {
        int32_t n = 0;
        PerformanceCheck(k, Array<PerformanceInfo, kCap>(), kCap, &n);
      },
      [](uint32_t k) { Login(k, "user", "password"); },
  };
  return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VornSetLogHandler(nullptr, nullptr);
  auto proxy = std::make_shared<vorn::Proxy>(false, "", 0);
  proxy->StartOffline(data + 1, size - 1);
  uint32_t key = vorn::Registry::Instance().Add(proxy);
  const std::vector<Op>& ops = Ops();
  for (size_t i = 0; i < ops.size(); ++i) ops[(data[0] + i) % ops.size()](key);
  vorn::Registry::Instance().Dispose(key);
  return 0;
}
