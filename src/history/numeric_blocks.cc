/*
 * Turns one reply body into history records handed to `feed` in order. StartBlock reads the block
 * head; plain blocks are read record by record straight from the body, and Basic Data blocks are
 * taken whole and expanded by DecodeBasicData into records held in `decoding_`. That buffer is
 * kept across calls, so only the first compressed block allocates it.
 */
#include "history/numeric_blocks.h"

#include <new>

#include "VornProxyApi.h"

namespace vorn {

struct NumericBlocks::Decoding {
  codec::BasicDataWorkspace workspace;
  codec::HistoryRecord records[codec::kMaxBlockRecords];
};

NumericBlocks::NumericBlocks() = default;
NumericBlocks::~NumericBlocks() = default;

int NumericBlocks::Feed(WireReader& body, FunctionRef<void(const Reading&)> feed) {
  codec::BlockHead head;
  switch (codec::StartBlock(body, codec::kWireRecordSize, &head)) {
    case codec::BlockStart::kNothing:
      return VORN_OK;
    case codec::BlockStart::kCutShort:
      return VORN_E_BAD_REPLY;
    case codec::BlockStart::kPlain:
      for (uint32_t i = 0; i < head.record_count; ++i) feed(codec::ReadWireRecord(body));
      return VORN_OK;
    case codec::BlockStart::kBasicData:
      break;
  }
  const uint8_t* data = body.Take(head.byte_count);
  if (data == nullptr) return VORN_E_BAD_REPLY;
  if (!decoding_) {
    // Taken inside the exchange: a failure must end it like any other, so
    // that the rest of the reply is still read.
    try {
      decoding_ = std::make_unique<Decoding>();
    } catch (const std::bad_alloc&) {
      return VORN_E_INTERNAL;
    }
  }
  const int32_t n =
      codec::DecodeBasicData(head.record_count, data, head.byte_count, decoding_->records,
                             codec::kMaxBlockRecords, decoding_->workspace);
  // A negative count is the decoder's own failure code and is returned as it is, before any record
  // of the block reaches `feed`.
  if (n < 0) return n;
  for (int32_t i = 0; i < n; ++i) feed(decoding_->records[i]);
  return VORN_OK;
}

}  // namespace vorn
