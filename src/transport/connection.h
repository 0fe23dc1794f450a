// Connection: what an operation may do with the proxy's connection while it
// holds the proxy mutex. Proxy::Transact hands one to the operation and it
// lives no longer than that call, so everything done through it happens
// under the mutex: one request and its whole answer, or one streamed write,
// never interleaved with another thread's traffic.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "base/function_ref.h"
#include "base/wire.h"
#include "transport/packet.h"
#include "transport/send_buffer.h"

namespace vorn {

class Proxy;

// Bytes sent since the last confirmation are kept until the server has
// proved that it read them (see Proxy): a write asks for a confirmation once
// this many are unconfirmed (the background pass asks for one when bytes
// sent before its previous pass are still unconfirmed), and looks for the answer once
// kConfirmLookBytes more have gone out behind the request.
inline constexpr uint32_t kConfirmAfterBytes = 524288;
inline constexpr uint32_t kConfirmLookBytes = 32768;

// The bound of one answer: a server that goes on sending packets with the
// more flag set must not hold the proxy mutex (and with it every call on the
// key, and its DisposeKey) for ever. An answer of more than 1 GiB, or one
// still going after 10 minutes, fails as a transport failure (-1002; the
// connection is closed and rebuilt). The largest real answers (a history of
// millions of records) stay far below both.
inline constexpr uint64_t kMaxAnswerBytes = uint64_t{1} << 30;
inline constexpr std::chrono::seconds kMaxAnswerTime{600};
// Test hook: lowers both bounds.
void SetAnswerBoundsForTesting(uint64_t bytes, std::chrono::milliseconds time);

class Connection {
 public:
  // Builds one request (header, then the body that `body` writes) in the
  // request buffer and sends it whole. Returns -1007 without sending when the
  // body would not fit one packet, else the send result (0, -1002, -1003).
  int Send(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body);
  int Send(Cmd cmd, uint16_t count) {
    return Send(cmd, count, [](WireWriter&) {});
  }

  // Builds a request as Send does, but sends only what the socket takes at
  // once: the rest leaves while answers are read (Read sends it whenever the
  // socket can take more), so the requests of one call can be on their way
  // while earlier answers are still coming. A request is queued only once
  // the one before it has left: Queued() must be false. *size: the request's
  // bytes.
  int Queue(Cmd cmd, uint16_t count, FunctionRef<void(WireWriter&)> body, uint32_t* size);
  // Part of the last queued request has not left yet.
  bool Queued();
  // Transport failures of this proxy so far. A call that finds the number
  // changed knows that its connection, and every answer still due on it, is
  // gone (a new connection may already be in its place).
  uint64_t losses();

  // Reads the next reply packet. The body stays valid until the next read.
  int Read(PacketHeader* header, WireReader* body);

  // --- The reply loops: every answer is read by one of these. ---

  // Reads the packets of one answer until a packet with more flag 0 and calls
  // `fn` for each. A non-zero result of `fn` becomes the answer's result and
  // ends the interpretation; the remaining packets are read and discarded so
  // that the connection stays at a packet boundary. A reader failure ends the
  // answer at once with the reader's code.
  int ForEachPacket(FunctionRef<int(const PacketHeader&, WireReader&)> fn);
  // The -1004 rule of the answers that read on past it: each status-0 packet
  // goes to `fn`; a packet with status -1004 is skipped and sets *capacity;
  // any other status ends the interpretation with that status. With
  // `last_status`, the status of the last packet read is stored there.
  int ForEachBody(FunctionRef<int(const PacketHeader&, WireReader&)> fn, bool* capacity,
                  int16_t* last_status = nullptr);

  // Status answer (create, update, delete): the server's status, 0 on success.
  int StatusAnswer();
  // Final-status answer: the status of the packet with more flag 0; earlier
  // statuses are not examined.
  int FinalStatusAnswer();
  // Record answer: `parse` interprets each status-0 body into the caller's
  // output (a later packet overwrites an earlier one). A body that cannot be
  // parsed gives VORN_E_BAD_REPLY.
  int RecordAnswer(FunctionRef<bool(WireReader&)> parse);

  struct ListOptions {
    // A server status of -1004 skips that packet like a full caller array
    // instead of ending the answer.
    bool capacity_status_continues = false;
    // Capacity counts records: records are stored while they fit and the
    // rest are skipped. Otherwise a packet is stored whole or skipped whole.
    bool capacity_per_record = false;
  };
  // List answer: `parse(index, body)` reads one record from the body and
  // stores it as the caller's element `index`; `*delivered` counts the
  // records stored. A record count is trusted only as far as the body holds
  // its records and the capacity has room; -1004 when any record was skipped,
  // -1008 when a record runs past its body (the count then covers the records
  // read whole).
  int ListAnswer(uint32_t capacity, uint32_t* delivered,
                 FunctionRef<bool(uint32_t index, WireReader&)> parse, ListOptions options);

  // --- The send buffer of streamed writes. ---

  SendBuffer& send_buffer();
  // Sends the waiting writes when the proxy is connected and no cache file
  // waits, and asks for a confirmation when one is due: 0, -1002 or -1003. Otherwise -1002 and the
  // bytes keep waiting. After a -1002 every byte of the buffer is still kept (put back when it was
  // lost).
  int Deliver();
  // Empties the waiting part of the send buffer to make room: sent when it
  // can go out now, else into cache files (caching on) or dropped (caching
  // off); the next writes then have a whole kSendBufferSize of room. False
  // when a cache file cannot be written: the bytes not written then stay in
  // the buffer. Bytes leave from the front only.
  bool MakeRoom();

 private:
  friend class Proxy;
  explicit Connection(Proxy& proxy) : proxy_(proxy) {}

  Proxy& proxy_;
};

}  // namespace vorn
