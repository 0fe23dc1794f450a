// Matrix queries: the value of many points at one time.
//
// Request (one per batch of names): header record count = names in the
// batch; body u32/i32 time, then each name as a wire string.
// Reply packets, read until the more flag is clear; the header's record
// count gives the records in the packet, one per requested name in order:
//   0x44        14-byte records: u32 time, f64 value, u16 status
//   0x59, 0x7A  u32 time, u16 length, length text or image bytes, u16 status
// Records fill the caller's array from the batch's first name on, across
// the packets of the answer. A failure (transport, any non-zero status,
// -1004 included, or a reply that cannot be parsed) ends the call; no
// later batch is sent, and the answers to batches already on their way are
// read and dropped (transport/name_batches.h keeps batches in flight).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/function_ref.h"
#include "history/history_queries.h"
#include "records/record_forms.h"
#include "transport/name_batches.h"
#include "transport/requests.h"

namespace vorn {
namespace {

constexpr int32_t kNumericBatch = 118;
constexpr int32_t kStringBatch = 100;
// Two images per request keep the answer inside one packet.
constexpr int32_t kImageBatch = 2;
// The wire size of kNumericValueForm.
constexpr size_t kNumericRecordSize = 14;

// Reads the records of one reply packet into the caller's array:
// `n` records from *next on, never at or past batch_end.
using MatrixParser =
    FunctionRef<int(uint16_t n, WireReader& body, uint32_t* next, uint32_t batch_end)>;

int CheckMatrixArgs(const char* const* names, int32_t name_count) {
  if (name_count < 0) return VORN_E_INVALID_ARGUMENT;
  for (int32_t i = 0; i < name_count; ++i) {
    // A cut name would select another point.
    if (!FitsField(names[i], VORN_NAME_SIZE)) return VORN_E_INVALID_ARGUMENT;
  }
  return VORN_OK;
}

int RunMatrix(Proxy& proxy, Cmd cmd, const char* const* names, uint32_t time, int32_t name_count,
              int32_t batch, MatrixParser parse) {
  return proxy.Transact([&](Link& x) {
    return NameBatches(
        x, cmd, names, static_cast<uint32_t>(name_count), static_cast<uint32_t>(batch),
        [&](WireWriter& w) { w.U32(time); },
        [&](uint32_t first, uint32_t n) {
          uint32_t next = first;
          return x.ForEachPacket([&](const PacketHeader& h, WireReader& body) -> int {
            if (h.status != 0) return h.status;
            return parse(h.count, body, &next, first + n);
          });
        });
  });
}

// Reads n variable-length records; each is written only once all of it has
// been read inside the body.
template <class Out>
int ReadPayloadRecords(uint16_t n, WireReader& body, uint32_t* next, uint32_t batch_end, Out* out,
                       void (*fill)(Out&, std::string_view)) {
  for (uint16_t i = 0; i < n; ++i) {
    if (*next >= batch_end) return VORN_E_BAD_REPLY;
    const uint32_t time = body.U32();
    const uint16_t length = body.U16();
    const uint8_t* bytes = body.Take(length);
    const uint16_t status = body.U16();
    if (!body.ok()) return VORN_E_BAD_REPLY;
    Out& rec = out[(*next)++];
    std::memset(&rec, 0, sizeof rec);
    rec.time = time;
    fill(rec, std::string_view(reinterpret_cast<const char*>(bytes), length));
    rec.status = status;
  }
  return VORN_OK;
}

// A string value may fill its whole field; a longer text is cut to it.
void FillText(StringValue& rec, std::string_view text) {
  CopyToFullField(rec.value, sizeof rec.value, text);
}

// Image bytes beyond the 10000 of the field are cut.
void FillImage(ImageValue& rec, std::string_view data) {
  std::memcpy(rec.data, data.data(), std::min(data.size(), sizeof rec.data));
}

}  // namespace

int GetHistMatrix(Proxy& proxy, const char* const* names, int32_t time, NumericValue* out,
                  int32_t name_count) {
  if (name_count == 0) return VORN_OK;
  if (name_count < 0) return VORN_E_INVALID_ARGUMENT;
  std::memset(out, 0, sizeof(NumericValue) * static_cast<size_t>(name_count));
  if (int rc = CheckMatrixArgs(names, name_count)) return rc;
  return RunMatrix(proxy, Cmd::kGetHistMatrix, names, static_cast<uint32_t>(time), name_count,
                   kNumericBatch,
                   [&](uint16_t n, WireReader& body, uint32_t* next, uint32_t batch_end) {
                     if (n > batch_end - *next || n > body.remaining() / kNumericRecordSize) {
                       return VORN_E_BAD_REPLY;
                     }
                     for (uint16_t i = 0; i < n; ++i) {
                       DecodeRecord(kNumericValueForm, body, &out[(*next)++]);
                     }
                     return VORN_OK;
                   });
}

int GetStringHistMatrix(Proxy& proxy, const char* const* names, uint32_t time, StringValue* out,
                        int32_t name_count) {
  if (name_count == 0) return VORN_OK;
  if (int rc = CheckMatrixArgs(names, name_count)) return rc;
  return RunMatrix(proxy, Cmd::kGetStringHistMatrix, names, time, name_count, kStringBatch,
                   [&](uint16_t n, WireReader& body, uint32_t* next, uint32_t batch_end) {
                     return ReadPayloadRecords(n, body, next, batch_end, out, &FillText);
                   });
}

int GetImageHistMatrix(Proxy& proxy, const char* const* names, uint32_t time, ImageValue* out,
                       int32_t name_count) {
  if (name_count == 0) return VORN_OK;
  if (int rc = CheckMatrixArgs(names, name_count)) return rc;
  return RunMatrix(proxy, Cmd::kGetImageHistMatrix, names, time, name_count, kImageBatch,
                   [&](uint16_t n, WireReader& body, uint32_t* next, uint32_t batch_end) {
                     return ReadPayloadRecords(n, body, next, batch_end, out, &FillImage);
                   });
}

}  // namespace vorn
