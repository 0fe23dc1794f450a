// The three request procedures that every configuration operation, every
// real-time single read and every history point list runs: a request with a
// status answer, with a record answer, or with a list answer. The operations
// differ only in the options they pass (ListShape), never in hand-written
// reply loops.
//
// Order of the tests, the same in every procedure:
//   1. list counts set to 0; arrays cleared when the operation clears them;
//   2. the time range (-1006), where the operation has one;
//   3. the started flag (-1001, under the proxy mutex);
//   4. the caller's arguments (-1007: a name that fills its field, a packet
//      that would pass 65535 bytes), before anything is sent.
#pragma once

#include <cstdint>
#include <optional>

#include "VornProxyApi.h"
#include "records/record_codec.h"
#include "transport/proxy.h"

namespace vorn {

using BodyWriter = FunctionRef<void(WireWriter&)>;

// A name given by pointer (point, type, instance name) selects an object: it
// must fit a 200-byte field with its NUL.
inline bool FitsName(const char* name) { return FitsField(name, VORN_NAME_SIZE); }

// Status answer: the server's status, 0 on success. `args_ok` false gives
// -1007 before anything is sent.
int StatusRequest(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body);

// Record answer: `parse` interprets the body of each status-0 packet; false
// from it gives -1008.
int RecordRequest(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body,
                  FunctionRef<bool(WireReader&)> parse);

// Record answer decoding `form` into `*out` (zeroed by each status-0 packet).
int FormRequest(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body, const WireForm& form,
                void* out);

// Status answer to a request whose body is `record` in `form`; refused with
// -1007 when a key text of the record fills its field.
int RecordStatusRequest(Proxy& proxy, Cmd cmd, const WireForm& form, const void* record);

// Status answer to a request whose body is one name (a point or instance name).
int NameStatusRequest(Proxy& proxy, Cmd cmd, const char* name);

// Record answer to a request whose body is one name, decoding `form` into `*out`.
int NameFormRequest(Proxy& proxy, Cmd cmd, const char* name, const WireForm& form, void* out);

// Record answer to a request whose body is one name: the first four body
// bytes of each status-0 packet are the u32 answer (left as it was when the
// body is shorter, with -1008).
int NameU32Request(Proxy& proxy, Cmd cmd, const char* name, uint32_t* out);

// One caller array filled by a list record: element i is at
// base + i * form->record_size.
struct ListTarget {
  const WireForm* form = nullptr;
  void* base = nullptr;
};

struct TimeRange {
  int32_t start;
  int32_t end;
};

// The per-operation differences of the list answers.
struct ListShape {
  Cmd cmd;
  uint32_t capacity;
  // Most records fill one array; LoadAllUsers and GetPointIdentities fill two
  // at the same index (the second target then has a form).
  ListTarget target;
  ListTarget second_target;
  // Clear every target's whole array (capacity elements) before anything
  // else, also when the call fails early; otherwise each element is zeroed
  // just before it is filled and the rest keep what the caller left there.
  bool clear_whole_array = false;
  // Capacity per record: records are stored while they fit and the rest are
  // skipped; otherwise a packet is stored whole or skipped whole.
  bool capacity_per_record = false;
  // The request header's record count carries the capacity's low 16 bits
  // instead of 1.
  bool header_count_is_capacity = false;
  // A server status of -1004 is read on like a skipped packet (configuration
  // lists); otherwise it ends the answer like any other status.
  bool capacity_status_continues = true;
  // Refuse start > end with -1006 before anything else (after the count).
  std::optional<TimeRange> range;
  bool args_ok = true;
};

// List answer: the records that fit are stored from element 0 and counted in
// *count; -1004 when some did not fit; -1008 when a record runs past its
// packet's body (the count then covers the records parsed whole). The whole
// answer is always read, so the connection stays at a packet boundary.
int ListRequest(Proxy& proxy, const ListShape& shape, BodyWriter body, uint32_t* count);
int ListRequest(Proxy& proxy, const ListShape& shape, BodyWriter body, int32_t* count);

}  // namespace vorn
