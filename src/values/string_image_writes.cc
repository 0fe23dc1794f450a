// String and image value writes. All six are streamed writes; they differ
// from the numeric ones only in command, record form, records per packet and
// size estimate. For these records the estimate is never smaller than the
// wire size.
#include "values/value_writes.h"
#include "values/write_shapes.h"

namespace vorn {
namespace {

constexpr PacketShape kMultiString{Cmd::kSendMultiStringPoint, 58, 408};
constexpr PacketShape kSingleString{Cmd::kSendSingleStringPoint, 114, 208};
constexpr PacketShape kUpdateString{Cmd::kUpdateStringPointData, 114, 208};
constexpr PacketShape kMultiImage{Cmd::kSendMultiImagePoint, 2, 10208};
constexpr PacketShape kSingleImage{Cmd::kSendSingleImagePoint, 2, 10008};
constexpr PacketShape kUpdateImage{Cmd::kUpdateImagePointData, 2, 10008};

void PutStringValues(WireWriter& w, const StringValue* v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) PutStringValue(w, v[i]);
}

void PutImageValues(WireWriter& w, const ImageValue* v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) PutImageValue(w, v[i]);
}

}  // namespace

int SendMultiStringPoint(Proxy& proxy, const MultiStringPointValue* records, uint32_t count) {
  return MultiPointWrite(proxy, kMultiString, records, count,
                         PutNamed<MultiStringPointValue, PutStringValue>);
}

int SendSingleStringPoint(Proxy& proxy, const char* name, const StringValue* values,
                          uint32_t count) {
  return SinglePointWrite(proxy, kSingleString, name, values, count, PutStringValues);
}

int UpdateStringPointData(Proxy& proxy, const char* name, const StringValue* values,
                          uint32_t count) {
  return SinglePointWrite(proxy, kUpdateString, name, values, count, PutStringValues);
}

int SendMultiImagePoint(Proxy& proxy, const MultiImagePointValue* records, uint32_t count) {
  return MultiPointWrite(proxy, kMultiImage, records, count,
                         PutNamed<MultiImagePointValue, PutImageValue>);
}

int SendSingleImagePoint(Proxy& proxy, const char* name, const ImageValue* values, uint32_t count) {
  return SinglePointWrite(proxy, kSingleImage, name, values, count, PutImageValues);
}

int UpdateImagePointData(Proxy& proxy, const char* name, const ImageValue* values, uint32_t count) {
  return SinglePointWrite(proxy, kUpdateImage, name, values, count, PutImageValues);
}

}  // namespace vorn
