// The two shapes every streamed value write takes, numeric, string or image:
//
//   multi-point   n times: point name, value        (names in the records)
//   single-point  point name, then n times: value   (every packet repeats it)
//
// Each builds the StreamedWrite description from its command, records per
// packet, estimated bytes per record and value encoder; the arguments are
// checked here, before anything is buffered.
#pragma once

#include <cstring>

#include "VornProxyApi.h"
#include "transport/proxy.h"
#include "values/value_records.h"

namespace vorn {

struct PacketShape {
  Cmd command;
  uint32_t records_per_packet;
  size_t estimate_per_record;
};

// `put_record(w, record)` writes one record: its name, then its value.
template <class Record, class PutRecord>
int MultiPointWrite(Proxy& proxy, const PacketShape& shape, const Record* records, uint32_t count,
                    PutRecord put_record) {
  if (count == 0) return VORN_OK;
  if (records == nullptr || !AllNamesFit(records, count)) return VORN_E_INVALID_ARGUMENT;
  // Named, since the description only refers to them.
  auto estimate = [&](uint32_t n) { return kHeaderSize + shape.estimate_per_record * n; };
  auto encode = [&](WireWriter& w, uint32_t first, uint32_t n) {
    for (uint32_t i = first; i < first + n; ++i) put_record(w, records[i]);
  };
  return proxy.Write(StreamedWrite{shape.command, shape.records_per_packet, estimate, encode},
                     count);
}

// `put_values(w, values, n)` writes n consecutive values.
template <class Value, class PutValues>
int SinglePointWrite(Proxy& proxy, const PacketShape& shape, const char* name, const Value* values,
                     uint32_t count, PutValues put_values) {
  if (count == 0) return VORN_OK;
  if (!FitsField(name, VORN_NAME_SIZE) || values == nullptr) return VORN_E_INVALID_ARGUMENT;
  size_t name_length = std::strlen(name);
  auto estimate = [&](uint32_t n) {
    return kHeaderSize + 2 + name_length + shape.estimate_per_record * n;
  };
  auto encode = [&](WireWriter& w, uint32_t first, uint32_t n) {
    w.Str({name, name_length});
    put_values(w, values + first, n);
  };
  return proxy.Write(StreamedWrite{shape.command, shape.records_per_packet, estimate, encode},
                     count);
}

}  // namespace vorn
