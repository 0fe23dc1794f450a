#include "devserver/realtime_handlers.h"

#include <memory>
#include <string>
#include <vector>

#include "devserver/config_wire.h"
#include "devserver/current_values.h"
#include "devserver/status.h"
#include "records/record_forms.h"

namespace vorn::dev {
namespace {

// Where each kind's current value and definitions are.
struct NumericKind {
  using Value = NumericValue;
  static const WireForm& Form() { return kNumericValueForm; }
  static bool Current(const StoreData& d, const std::string& n, Value* v) {
    return CurrentNumeric(d, n, v) || d.config.numeric_points.count(n) != 0;
  }
};
struct StringKind {
  using Value = StringValue;
  static const WireForm& Form() { return kStringValueForm; }
  static bool Current(const StoreData& d, const std::string& n, Value* v) {
    return CurrentString(d, n, v) || d.config.string_points.count(n) != 0;
  }
};
struct ImageKind {
  using Value = ImageValue;
  static const WireForm& Form() { return kImageValueForm; }
  static bool Current(const StoreData& d, const std::string& n, Value* v) {
    return CurrentImage(d, n, v) || d.config.image_points.count(n) != 0;
  }
};

// The body holds header-count names; the single reads hold exactly one.
template <class Kind>
void HandleRead(Store& store, const Request& req, Reply& reply, bool list) {
  WireReader r = req.reader();
  const uint16_t n = req.header.count;
  if (!list && n != 1) return reply.Fail(kStatusBadRequest);
  std::vector<std::string> names(n);
  for (std::string& name : names) {
    if (!ReadName(r, &name)) return reply.Fail(kStatusBadRequest);
  }
  if (!AtEnd(r)) return reply.Fail(kStatusBadRequest);
  // One value at a time goes into the answer, whose size is bounded: a list
  // naming an image point thousands of times must not hold a copy per name.
  // Image values are 10 KB: kept on the heap.
  auto value = std::make_unique<typename Kind::Value>();
  store.Locked([&](StoreData& d) {
    for (const std::string& name : names) {
      *value = typename Kind::Value{};
      if (!Kind::Current(d, name, value.get())) return reply.Fail(kStatusNoSuchPoint);
      if (!list) return WriteRecord(reply, Kind::Form(), value.get());
      AddRecord(reply, Kind::Form(), value.get());
    }
  });
}

template <class Kind>
void Register(HandlerTable& table, Store& store, Cmd single, Cmd list) {
  table.Register(single, [&store](Session&, const Request& req, Reply& reply) {
    HandleRead<Kind>(store, req, reply, false);
  });
  table.Register(list, [&store](Session&, const Request& req, Reply& reply) {
    HandleRead<Kind>(store, req, reply, true);
  });
}

}  // namespace

void RegisterRealtimeHandlers(HandlerTable& table, Store& store) {
  Register<NumericKind>(table, store, Cmd::kGetRTValue, Cmd::kGetRTValueList);
  Register<StringKind>(table, store, Cmd::kGetStringRTValue, Cmd::kGetStringRTValueList);
  Register<ImageKind>(table, store, Cmd::kGetImageRTValue, Cmd::kGetImageRTValueList);
}

}  // namespace vorn::dev
