// How the devserver answers the history commands (history_handlers.h). Part
// of StoreData, so tests change it through Store::Locked while the server
// runs:
//
//   server.store().Locked([](StoreData& d) { d.history_replies.compress = false; });
#pragma once

#include <cstdint>

namespace vorn::dev {

struct HistoryReplySettings {
  // Compressed blocks (type 5: Basic Data for numeric history, Snappy for
  // string and image history) or plain blocks (type 4).
  bool compress = true;
  // Basic Data format version of compressed numeric blocks (0 or 1).
  unsigned basic_data_version = 1;
  // Records per numeric block, 1 to 1000 (one block per packet).
  uint32_t numeric_block_records = 1000;
  // Above 0: an answer with more records sends only the first this many and
  // ends with an empty packet of status -1004.
  uint32_t max_records = 0;
};

}  // namespace vorn::dev
