/*
 * Each helper runs one request and its answer under the proxy's lock through Transact: it checks
 * the arguments, sends the command, then reads a status, one record or a list. The name and record
 * variants only build bodies and decoders on top of StatusRequest and RecordRequest. ListRequest
 * also zeroes the caller's arrays and decodes every list record into one array, or into two
 * parallel arrays at the same index.
 */
#include "transport/requests.h"

#include <cstring>

namespace vorn {
namespace {

char* Element(const ListTarget& t, uint32_t index) {
  // The index is widened before multiplying, so an offset such as 70000 records of 100000 bytes
  // cannot wrap in 32 bits.
  return static_cast<char*>(t.base) + static_cast<size_t>(index) * t.form->record_size;
}

void ClearArray(const ListTarget& t, uint32_t capacity) {
  // A target with no form (no second array) or a capacity of 0 touches no memory.
  if (t.form != nullptr && capacity > 0) {
    std::memset(t.base, 0, static_cast<size_t>(capacity) * t.form->record_size);
  }
}

// One list record: its parts in wire order, each into element `index` of
// its own array (zeroed first by the decode).
bool DecodeElement(const ListShape& shape, uint32_t index, WireReader& body) {
  if (!DecodeRecord(*shape.target.form, body, Element(shape.target, index))) return false;
  // Without a second form each list record has only one part.
  if (shape.second_target.form == nullptr) return true;
  return DecodeRecord(*shape.second_target.form, body, Element(shape.second_target, index));
}

// The list answer of every list operation.
int ReadListAnswer(Link& x, const ListShape& shape, uint32_t* delivered) {
  return x.ListAnswer(
      shape.capacity, delivered,
      [&](uint32_t index, WireReader& body) { return DecodeElement(shape, index, body); },
      {.capacity_status_continues = shape.capacity_status_continues,
       .capacity_per_record = shape.capacity_per_record});
}

}  // namespace

int StatusRequest(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body) {
  return proxy.Transact([&](Link& x) {
    // The check runs inside Transact, so a proxy that is not started answers not-started before
    // any argument is refused.
    if (!args_ok) return VORN_E_INVALID_ARGUMENT;
    int rc = x.Send(cmd, 1, body);
    return rc != VORN_OK ? rc : x.StatusAnswer();
  });
}

int RecordRequest(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body,
                  FunctionRef<bool(WireReader&)> parse) {
  return proxy.Transact([&](Link& x) {
    if (!args_ok) return VORN_E_INVALID_ARGUMENT;
    int rc = x.Send(cmd, 1, body);
    return rc != VORN_OK ? rc : x.RecordAnswer(parse);
  });
}

int FormRequest(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body, const WireForm& form,
                void* out) {
  return RecordRequest(proxy, cmd, args_ok, body,
                       [&](WireReader& r) { return DecodeRecord(form, r, out); });
}

int RecordStatusRequest(Proxy& proxy, Cmd cmd, const WireForm& form, const void* record) {
  return StatusRequest(proxy, cmd, KeysFit(form, record),
                       [&](WireWriter& w) { EncodeRecord(form, record, w); });
}

int NameStatusRequest(Proxy& proxy, Cmd cmd, const char* name) {
  return StatusRequest(proxy, cmd, FitsName(name), [&](WireWriter& w) { w.Str(name); });
}

int NameFormRequest(Proxy& proxy, Cmd cmd, const char* name, const WireForm& form, void* out) {
  return FormRequest(
      proxy, cmd, FitsName(name), [&](WireWriter& w) { w.Str(name); }, form, out);
}

int NameU32Request(Proxy& proxy, Cmd cmd, const char* name, uint32_t* out) {
  return RecordRequest(
      proxy, cmd, FitsName(name), [&](WireWriter& w) { w.Str(name); },
      [&](WireReader& r) {
        // The value reaches *out only when the read succeeded, so a short body leaves the caller's
        // value untouched.
        uint32_t v = r.U32();
        if (r.ok()) *out = v;
        return r.ok();
      });
}

int ListRequest(Proxy& proxy, const ListShape& shape, BodyWriter body, uint32_t* count) {
  *count = 0;
  // The zeroing comes before the range check and before Transact, so the arrays are cleared even
  // when the call is refused or the proxy is not started.
  if (shape.clear_whole_array) {
    ClearArray(shape.target, shape.capacity);
    ClearArray(shape.second_target, shape.capacity);
  }
  if (shape.range && shape.range->start > shape.range->end) return VORN_E_TIME_RANGE;
  uint32_t delivered = 0;
  int rc = proxy.Transact([&](Link& x) {
    if (!shape.args_ok) return VORN_E_INVALID_ARGUMENT;
    // Some list commands carry the capacity in the header's count, the others 1.
    uint16_t header_count =
        shape.header_count_is_capacity ? static_cast<uint16_t>(shape.capacity) : uint16_t{1};
    int sent = x.Send(shape.cmd, header_count, body);
    return sent != VORN_OK ? sent : ReadListAnswer(x, shape, &delivered);
  });
  *count = delivered;
  return rc;
}

int ListRequest(Proxy& proxy, const ListShape& shape, BodyWriter body, int32_t* count) {
  uint32_t delivered = 0;
  *count = 0;
  int rc = ListRequest(proxy, shape, body, &delivered);
  *count = static_cast<int32_t>(delivered);
  return rc;
}

}  // namespace vorn
