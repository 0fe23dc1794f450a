// The history blocks of numeric replies (commands 0x43 and 0x62), one per
// reply packet body (history_block.h):
//
//   type 4  record count 24-byte wire records
//   type 5  byte count bytes of Basic Data (codec/basic_data_decoder.h)
//   other   nothing for the caller; an empty body is such a packet too
//
// A block is checked against the body that carries it before any of its
// records is used: a record or byte count that runs past the body makes the
// whole packet VORN_E_BAD_REPLY, and a Basic Data block that cannot be
// expanded gives the decoder's code (a block announcing more than 1000
// records: -204). Either way none of the packet's records reach the step.
#pragma once

#include <cstdint>
#include <memory>

#include "base/function_ref.h"
#include "base/wire.h"
#include "history/codec/basic_data_decoder.h"
#include "history/codec/history_block.h"

namespace vorn {

class NumericBlocks {
 public:
  using Reading = codec::HistoryRecord;

  NumericBlocks();
  ~NumericBlocks();
  NumericBlocks(const NumericBlocks&) = delete;
  NumericBlocks& operator=(const NumericBlocks&) = delete;

  // Hands the records of one reply body to `feed`, in order. Returns 0, or
  // the failure that ends the exchange.
  int Feed(WireReader& body, FunctionRef<void(const Reading&)> feed);

 private:
  // The decoder's workspace and the decoded block: taken at the first
  // compressed block of a call and reused for every later one.
  struct Decoding;
  std::unique_ptr<Decoding> decoding_;
};

}  // namespace vorn
