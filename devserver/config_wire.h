// Request parsing and answer building shared by the devserver's
// configuration, real-time and history point list handlers, on top of the
// library's record codec.
#pragma once

#include <cstdint>
#include <string>

#include "base/wire.h"
#include "devserver/handler_table.h"
#include "devserver/reply.h"
#include "records/record_codec.h"

namespace vorn::dev {

// Reads one record of `form` from a request body. False when the body ends
// too early or a text does not fit its field (it would have been cut): the
// devserver refuses such requests instead of storing something else.
bool ReadRecord(WireReader& r, const WireForm& form, void* record);

// Reads a name (wire string) that fits a 200-byte field with its NUL.
bool ReadName(WireReader& r, std::string* name);

// True when the body has been read whole and nothing is left.
inline bool AtEnd(const WireReader& r) { return r.ok() && r.remaining() == 0; }

// A body of a name and two u32 numbers and nothing after them (the requests
// that select by a name and a range or a skip and a limit).
struct NameAndTwo {
  std::string name;
  uint32_t first = 0;
  uint32_t second = 0;
};
bool ReadNameAndTwo(const Request& req, NameAndTwo* out);

// One record as a single-packet answer, or appended to a list answer.
void WriteRecord(Reply& reply, const WireForm& form, const void* record);
void AddRecord(Reply& reply, const WireForm& form, const void* record);

// The text of a record's fixed field.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(FieldText(field, N));
}

}  // namespace vorn::dev
