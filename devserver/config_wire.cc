/*
 * Parses request bodies strictly: a record is accepted only when encoding it again reproduces
 * exactly the bytes it was decoded from. Names must fit their field together with the NUL.
 */
#include "devserver/config_wire.h"

#include <cstring>
#include <vector>

#include "VornProxyApi.h"

namespace vorn::dev {

bool ReadRecord(WireReader& r, const WireForm& form, void* record) {
  const uint8_t* start = r.position();
  if (!DecodeRecord(form, r, record)) return false;
  // Encoding what was decoded gives the same bytes unless a text was cut.
  const size_t used = static_cast<size_t>(r.position() - start);
  // The buffer is exactly as large as the bytes consumed, so an encoding that comes out longer
  // leaves w not ok. A text cut while decoding encodes differently and fails the comparison.
  std::vector<uint8_t> again(used);
  WireWriter w(again.data(), again.size());
  EncodeRecord(form, record, w);
  return w.ok() && w.size() == used && std::memcmp(again.data(), start, used) == 0;
}

bool ReadName(WireReader& r, std::string* name) {
  std::string_view s = r.Str();
  // A name of VORN_NAME_SIZE bytes or more would leave no room for the NUL.
  if (!r.ok() || s.size() >= VORN_NAME_SIZE) return false;
  name->assign(s);
  return true;
}

bool ReadNameAndTwo(const Request& req, NameAndTwo* out) {
  WireReader r = req.reader();
  if (!ReadName(r, &out->name)) return false;
  out->first = r.U32();
  out->second = r.U32();
  // A failed U32 read leaves r not ok, which AtEnd reports as false.
  return AtEnd(r);
}

void WriteRecord(Reply& reply, const WireForm& form, const void* record) {
  EncodeRecord(form, record, reply.body());
}

void AddRecord(Reply& reply, const WireForm& form, const void* record) {
  reply.AddRecord([&](WireWriter& w) { EncodeRecord(form, record, w); });
}

}  // namespace vorn::dev
