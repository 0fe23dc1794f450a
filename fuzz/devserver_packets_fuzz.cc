// Fuzz target of the devserver's handling of arbitrary packets: the bytes are
// fed to the packet framer in pieces, and every whole packet goes to the
// handler of its command, as one connection of a running server would have
// it (a store shared by the packets of one input, a session that may log
// in). The server must not crash, read past a body or build an answer past
// its bound.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "devserver/counters.h"
#include "devserver/handler_table.h"
#include "devserver/handlers.h"
#include "devserver/reply.h"
#include "devserver/request_header.h"
#include "devserver/session.h"
#include "devserver/store.h"
#include "transport/packet_framer.h"

namespace {

// Small enough that the fuzzer reaches it.
constexpr size_t kAnswerBound = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn::dev;
  using vorn::Frame;
  using vorn::PacketFramer;
  Store store;
  Counters counters;
  HandlerTable handlers;
  RegisterAllHandlers(handlers, HandlerContext{store, counters});
  store.Locked([](StoreData& d) { d.users["u"].password = "p"; });
  Session session;
  PacketFramer framer;
  Frame frame;
  // Pieces of 1 to 64 bytes, as a socket may deliver them.
  size_t piece = 1 + (size > 0 ? data[0] % 64 : 0);
  for (size_t at = 0; at < size; at += piece) {
    framer.Feed(data + at, std::min(piece, size - at));
    for (;;) {
      PacketFramer::Result r = framer.Next(&frame);
      if (r == PacketFramer::Result::kNeedMore) break;
      if (r == PacketFramer::Result::kMalformed || !HasProtocolMark(frame.header)) {
        return 0;  // the connection closes
      }
      Reply reply(frame.header.command, 4, kAnswerBound);
      if (const Handler* handler = handlers.Find(frame.header.command)) {
        (*handler)(session, Request{frame.header, frame.body(), frame.body_size()}, reply);
      }
      size_t bytes = 0;
      for (const auto& packet : reply.Finish()) bytes += packet.size();
      if (bytes > kAnswerBound + vorn::kMaxPacketSize) std::abort();
    }
  }
  return 0;
}
