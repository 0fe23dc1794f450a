/*
 * Reads realtime values from the server: numeric, string and image, one name at a time through
 * NameFormRequest or as lists. A list read uses a RealtimeList entry to pick the command, the
 * batch size and the wire form, and NameBatches sends the names in batches, calling
 * ReadBatchAnswer for each batch. That function decodes a batch's records straight into the
 * caller's array at the batch's own offset, and checks that one record came back per name.
 */
#include "values/realtime.h"

#include <algorithm>
#include <cstring>

#include "records/record_forms.h"
#include "transport/name_batches.h"
#include "transport/requests.h"

namespace vorn {
namespace {

// One list kind: its request command, the most names one request carries, the form its records are
// decoded with, and whether the output array is cleared before any request.
struct RealtimeList {
  Cmd cmd;
  uint32_t names_per_request;
  const WireForm& form;
  bool zero_array_first;
};

const RealtimeList kNumericList{Cmd::kGetRTValueList, kNumericNamesPerRequest, kNumericValueForm,
                                true};
const RealtimeList kStringList{Cmd::kGetStringRTValueList, kStringNamesPerRequest, kStringValueForm,
                               false};
const RealtimeList kImageList{Cmd::kGetImageRTValueList, kImageNamesPerRequest, kImageValueForm,
                              false};

// Reads the answer to one request of `n` names into elements first..first+n-1.
int ReadBatchAnswer(Link& x, const WireForm& form, char* out, uint32_t first, uint32_t n) {
  uint32_t stored = 0;
  bool surplus = false;
  // A nonzero packet status ends the read with that status as the result.
  int rc = x.ForEachPacket([&](const PacketHeader& h, WireReader& body) -> int {
    if (h.status != 0) return h.status;
    for (uint32_t i = 0; i < h.count; ++i) {
      if (stored == n) {
        surplus = true;  // more records than names: never past this request's elements
        return VORN_OK;
      }
      // Element k sits at k * record_size; for a batch starting at first = 100, the third record
      // decoded (stored = 2) lands in element 102.
      char* element = out + static_cast<size_t>(first + stored) * form.record_size;
      if (!DecodeRecord(form, body, element)) return VORN_E_BAD_REPLY;
      ++stored;
    }
    return VORN_OK;
  });
  // The server answers one record per name; an answer with more or fewer
  // records does not belong to this request.
  if (rc == VORN_OK && (surplus || stored != n)) rc = VORN_E_BAD_REPLY;
  return rc;
}

int ReadList(Proxy& proxy, const RealtimeList& list, const char* const* names, void* out,
             uint32_t count) {
  if (count == 0) return VORN_OK;
  // Only the numeric list clears the array, so its elements that no answer fills stay zero; string
  // and image arrays keep their old contents.
  if (list.zero_array_first)
    std::memset(out, 0, static_cast<size_t>(count) * list.form.record_size);
  // Every name is checked before anything is sent, but a bad argument is returned from inside
  // Transact.
  bool args_ok = names != nullptr && std::all_of(names, names + count, FitsName);
  return proxy.Transact([&](Link& x) {
    if (!args_ok) return VORN_E_INVALID_ARGUMENT;
    return NameBatches(
        x, list.cmd, names, count, list.names_per_request, [](WireWriter&) {},
        [&](uint32_t first, uint32_t n) {
          return ReadBatchAnswer(x, list.form, static_cast<char*>(out), first, n);
        });
  });
}

}  // namespace

int GetRTValue(Proxy& proxy, const char* name, NumericValue* out) {
  return NameFormRequest(proxy, Cmd::kGetRTValue, name, kNumericValueForm, out);
}

int GetStringRTValue(Proxy& proxy, const char* name, StringValue* out) {
  return NameFormRequest(proxy, Cmd::kGetStringRTValue, name, kStringValueForm, out);
}

int GetImageRTValue(Proxy& proxy, const char* name, ImageValue* out) {
  return NameFormRequest(proxy, Cmd::kGetImageRTValue, name, kImageValueForm, out);
}

int GetRTValueList(Proxy& proxy, const char* const* names, NumericValue* out, uint32_t count) {
  return ReadList(proxy, kNumericList, names, out, count);
}

int GetStringRTValueList(Proxy& proxy, const char* const* names, StringValue* out, uint32_t count) {
  return ReadList(proxy, kStringList, names, out, count);
}

int GetImageRTValueList(Proxy& proxy, const char* const* names, ImageValue* out, uint32_t count) {
  return ReadList(proxy, kImageList, names, out, count);
}

}  // namespace vorn
