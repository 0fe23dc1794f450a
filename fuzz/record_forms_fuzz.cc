// Fuzz target of the record codec: arbitrary bytes as a reply body decoded
// into every wire form.
//
// Input: one byte choosing the form, then the body, copied to a buffer of
// exactly its size. Decoding must neither read past the body nor write past
// the record (guard bytes behind it, AddressSanitizer around it). A body that
// decodes whole must come back the same when the record is encoded again,
// or shorter: a text or value cut to its field, or an image value ending in
// zero bytes, is sent shorter. Only GetPointInfo's reply may grow, by the
// optional tail (an empty Text4 and a Number) that an encoder always writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "records/record_forms.h"

namespace {

constexpr size_t kGuard = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const vorn::WireForm& form = *vorn::kAllRecordForms[data[0] % vorn::kRecordFormCount];
  const size_t n = size - 1;
  std::unique_ptr<uint8_t[]> body(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(body.get(), data + 1, n);

  std::vector<uint8_t> record(form.record_size + kGuard, 0xA5);
  vorn::WireReader r(body.get(), n);
  const bool ok = vorn::DecodeRecord(form, r, record.data());
  for (size_t i = form.record_size; i < record.size(); ++i) {
    if (record[i] != 0xA5) std::abort();
  }
  if (!ok) return 0;

  const size_t used = n - r.remaining();
  std::vector<uint8_t> again(used + 8);
  vorn::WireWriter w(again.data(), again.size());
  vorn::EncodeRecord(form, record.data(), w);
  const size_t tail = &form == &vorn::kPointInfoReplyForm ? 2 + 4 : 0;
  if (!w.ok() || w.size() > used + tail) std::abort();
  return 0;
}
