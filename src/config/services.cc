/*
 * Runs create, update and delete for numeric, string and image services through one path.
 * CommandsOf picks the command codes for a kind, while the record forms are the same for all three
 * kinds. The list loaders send an empty body, LoadHistoryInfo sends the service key, and each
 * decodes the reply into the caller's storage.
 */
#include "config/services.h"

#include "records/record_forms.h"
#include "transport/requests.h"

namespace vorn {
namespace {

// The three command codes of one service kind, in create, update, delete order.
struct ServiceCommands {
  Cmd create, update, remove;
};

// Numeric leaves the switch by break and shares the final return. So any value that is none of the
// three named kinds also gets the numeric commands.
ServiceCommands CommandsOf(ServiceKind kind) {
  switch (kind) {
    case ServiceKind::kString:
      return {Cmd::kCreateStringService, Cmd::kUpdateStringService, Cmd::kDeleteStringService};
    case ServiceKind::kImage:
      return {Cmd::kCreateImageService, Cmd::kUpdateImageService, Cmd::kDeleteImageService};
    case ServiceKind::kNumeric:
      break;
  }
  return {Cmd::kCreateServ, Cmd::kUpdateServ, Cmd::kDeleteServ};
}

}  // namespace

int CreateService(Proxy& proxy, ServiceKind kind, const ServiceInfo& service) {
  return RecordStatusRequest(proxy, CommandsOf(kind).create, kServiceCreateForm, &service);
}

int UpdateService(Proxy& proxy, ServiceKind kind, const ServiceInfo& service) {
  return RecordStatusRequest(proxy, CommandsOf(kind).update, kServiceCreateForm, &service);
}

int DeleteService(Proxy& proxy, ServiceKind kind, const ServiceInfo& service) {
  return RecordStatusRequest(proxy, CommandsOf(kind).remove, kServiceKeyForm, &service);
}

int LoadAllServices(Proxy& proxy, ServiceInfo* out, uint16_t capacity, int32_t* count) {
  // No clear flag is set, which is why slots past the count keep the caller's data. The capacity
  // here is a u16; LoadAllTypes takes a u32.
  ListShape shape{
      .cmd = Cmd::kLoadAllServices, .capacity = capacity, .target = {&kServiceListForm, out}};
  return ListRequest(
      proxy, shape, [](WireWriter&) {}, count);
}

int LoadAllTypes(Proxy& proxy, TypeInfo* out, uint32_t capacity, int32_t* count) {
  ListShape shape{.cmd = Cmd::kLoadAllTypes,
                  .capacity = capacity,
                  .target = {&kTypeListForm, out},
                  .clear_whole_array = true};
  return ListRequest(
      proxy, shape, [](WireWriter&) {}, count);
}

int LoadHistoryInfo(Proxy& proxy, const ServiceInfo& service, uint64_t* first, uint64_t* second) {
  return RecordRequest(
      proxy, Cmd::kLoadHistoryInfo, KeysFit(kServiceKeyForm, &service),
      [&](WireWriter& w) { EncodeRecord(kServiceKeyForm, &service, w); },
      [&](WireReader& r) {
        // Both numbers go to locals and are stored only once r.ok() shows the reply held 16 bytes.
        // A short reply therefore returns false without touching either output.
        uint64_t a = r.U64();
        uint64_t b = r.U64();
        if (!r.ok()) return false;
        *first = a;
        *second = b;
        return true;
      });
}

}  // namespace vorn
