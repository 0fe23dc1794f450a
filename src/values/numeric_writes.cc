// Numeric value writes: the streamed single- and multi-point writes, the
// caller's ready-made bytes, and the request/reply update and delete.
#include <algorithm>

#include "transport/cache_format.h"
#include "transport/proxy.h"
#include "values/value_writes.h"
#include "values/write_shapes.h"

namespace vorn {
namespace {

// The multi-point writes count each record as 214 bytes, its size in the
// caller's array; the wire size can be one byte more (a 199-character name),
// which the streamed write handles.
constexpr PacketShape kSendMulti{Cmd::kSendMultiPoint, 112, sizeof(MultiPointValue)};
constexpr PacketShape kInitMulti{Cmd::kInitMultiPoint, 112, sizeof(MultiPointValue)};
constexpr PacketShape kSingle{Cmd::kSendSinglePoint, 1699, kNumericWireSize};
// UpdatePointData uses the single-point packet, one request at a time.
constexpr uint32_t kUpdatePerPacket = 1699;

}  // namespace

int SendMultiPoint(Proxy& proxy, const MultiPointValue* records, uint32_t count) {
  return MultiPointWrite(proxy, kSendMulti, records, count, PutMultiPoint);
}

int InitMultiPoint(Proxy& proxy, const MultiPointValue* records, uint32_t count) {
  return MultiPointWrite(proxy, kInitMulti, records, count, PutMultiPoint);
}

int SendSinglePoint(Proxy& proxy, const char* name, const NumericValue* values, uint32_t count) {
  return SinglePointWrite(proxy, kSingle, name, values, count, PutNumerics);
}

int SendData(Proxy& proxy, const uint8_t* data, uint32_t length) {
  // More than the send buffer holds could only be written past it.
  if (length > kSendBufferSize || (length > 0 && data == nullptr)) {
    return VORN_E_INVALID_ARGUMENT;
  }
  // Only whole packets of streamed writes may join the buffer, as a cache
  // file must hold: a request among them would be answered, and every later
  // answer would then be taken for the call before it.
  if (length > 0 && WalkCachePackets(data, length).fault != nullptr) {
    return VORN_E_INVALID_ARGUMENT;
  }
  return proxy.Put(data, length);
}

int UpdatePointData(Proxy& proxy, const char* name, const NumericValue* values, uint32_t count) {
  if (count == 0) return VORN_OK;
  if (!FitsField(name, VORN_NAME_SIZE) || values == nullptr) return VORN_E_INVALID_ARGUMENT;
  return proxy.Transact([&](Link& x) {
    for (uint32_t first = 0; first < count;) {
      uint32_t n = std::min(kUpdatePerPacket, count - first);
      int rc = x.Send(Cmd::kUpdatePointData, static_cast<uint16_t>(n), [&](WireWriter& w) {
        w.Str(name);
        PutNumerics(w, values + first, n);
      });
      if (rc == VORN_OK) rc = x.StatusAnswer();
      // A later packet's success must not hide an earlier failure.
      if (rc != VORN_OK) return rc;
      first += n;
    }
    return VORN_OK;
  });
}

int DeletePointData(Proxy& proxy, const char* name, uint32_t start, uint32_t end) {
  if (!FitsField(name, VORN_NAME_SIZE)) return VORN_E_INVALID_ARGUMENT;
  return proxy.Transact([&](Link& x) {
    int rc = x.Send(Cmd::kDeletePointData, 1, [&](WireWriter& w) {
      w.Str(name);
      w.U32(start);
      w.U32(end);
    });
    if (rc != VORN_OK) return rc;
    bool capacity = false;
    rc = x.ForEachBody([](const PacketHeader&, WireReader&) { return VORN_OK; }, &capacity);
    if (rc != VORN_OK) return rc;
    return capacity ? VORN_E_CAPACITY : VORN_OK;
  });
}

}  // namespace vorn
