// Stream: the streamed writes of a proxy, from the packets a write describes
// until the server has confirmed that it read them, over the proxy's link.
// It holds the send buffer (SendBuffer) and the cache files (CacheFiles), and
// its one policy: deliver, make room, spill, confirm, put back, and the
// background pass's care (tend, replay).
//
// No value is lost across a server loss: a streamed write that was sent has
// only reached the socket, and a server that goes away takes the bytes it had
// not read with it. So the bytes sent since the last confirmation stay in the
// send buffer, in front of the waiting writes. A confirmation is a
// PerformanceCheck round trip: the server reads a connection in order, so its
// answer proves that everything sent before the request was read. The
// request is sent once kConfirmAfterBytes are unconfirmed, in the same send
// as the run of writes in front of it, and by the background pass when bytes
// sent before its previous pass are still unconfirmed (so no byte stays
// unconfirmed for much more than two passes). The writes go on meanwhile: the
// answer is taken by a later write, when the next block of the send buffer is
// needed, by the background pass, or by the link before the next request on
// the connection (answers come in order; the stream collects the outcome).
// Only when every block of the send buffer holds unconfirmed bytes does a
// write wait for the answer. Stop confirms everything; a host's own
// PerformanceCheck confirms as well. When the link counts a loss the
// unconfirmed bytes wait again, ahead of the newer writes, and leave again on
// the next connection (or go to a cache file): packets the server did read
// then arrive twice, none is lost.
//
// Every member runs under the link's lock, which each one requires.
// Memory: the send buffer is mapped pages, resident only once written; the
// background pass gives back the pages of a drained buffer once the key has
// been quiet for a pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/function_ref.h"
#include "base/wire.h"
#include "transport/cache_files.h"
#include "transport/link.h"
#include "transport/packet.h"
#include "transport/send_buffer.h"
#include "transport/statistics.h"

struct PerformanceInfo;

namespace vorn {

// Bytes sent since the last confirmation are kept until the server has
// proved that it read them: a write asks for a confirmation once this many
// are unconfirmed (the background pass asks for one when bytes sent before
// its previous pass are still unconfirmed), and looks for the answer once
// kConfirmLookBytes more have gone out behind the request.
inline constexpr uint32_t kConfirmAfterBytes = 524288;
inline constexpr uint32_t kConfirmLookBytes = 32768;

// A streamed write as the value writes describe it: every value write that
// sends without waiting for an answer (numeric, string and image;
// single-point and multi-point) is one. The records are cut into packets of
// at most `records_per_packet` records in the caller's order and appended to
// the send buffer; the server sees the same packets in the same order as if
// each had been sent on its own, while a write costs one send of the
// buffered bytes.
//
// The callables are referred to, not kept: they must outlive the write (name
// them as locals; a lambda written inside the braces of the description dies
// before the write runs).
struct StreamedWrite {
  Cmd command;
  uint32_t records_per_packet;
  // The size of a packet of n records as estimated before it is written. The
  // buffer is spilled or dropped when this would not fit, so it decides where
  // cache files are cut. It may fall short of the real size: the packet is
  // then written against the exact room left, never past the buffer.
  FunctionRef<size_t(uint32_t n)> estimate;
  // Writes the body of the records [first, first + n).
  FunctionRef<void(WireWriter& w, uint32_t first, uint32_t n)> encode;
};

class Stream {
 public:
  Stream(const std::string& cache_dir, uint32_t cache_cap_mib, uint32_t first_number);

  // --- Its life. ---

  // A fresh send buffer for a new start; with `use_cache`, creates the cache
  // directory and counts what earlier runs left there. False when the system
  // has no pages.
  bool Start(Link& link, bool use_cache) REQUIRES(link.mu());
  // At stop: every streamed write leaves confirmed, else is kept in a cache
  // file (caching on), else is lost (caching off). The file being filled
  // gets its name, so the next start replays it.
  void Finish(Link& link) REQUIRES(link.mu());
  // Frees the send buffer.
  void End(Link& link) REQUIRES(link.mu());

  // --- The writes. ---

  // Runs a streamed write of `count` records. REQUIRES: count > 0 and every
  // name already checked (nothing is refused once packets are being written).
  //
  // Kept means on disk: while the stream cannot deliver (not connected, a
  // login pending, cache files waiting) and caching is on, a write that
  // returns 0 or -1002 has handed every waiting byte, its own included, to
  // the cache file being filled before it returns, so a process killed at
  // any instant afterwards loses none of them. When that cannot be done the
  // write is refused with -1010 and its bytes are taken out again. Connected
  // writes take no detour.
  int Write(Link& link, const StreamedWrite& op, uint32_t count) REQUIRES(link.mu());
  // Appends a caller's ready-made bytes, whole packets of streamed writes of
  // at most kSendBufferSize bytes, as they are.
  int Put(Link& link, const uint8_t* data, uint32_t length) REQUIRES(link.mu());
  // The host's PerformanceCheck: a list of counters, and a confirmation of
  // every byte sent before it as the stream's own are.
  int PerformanceCheck(Link& link, PerformanceInfo* out, uint16_t capacity, uint32_t* delivered)
      REQUIRES(link.mu());

  // After a loss the link counted during another operation: the unconfirmed
  // and waiting bytes go to a cache file at once (caching on), ahead of
  // newer writes.
  void Collect(Link& link) REQUIRES(link.mu()) { Catch(link); }

  // --- The background pass. ---

  // Writes that waited for a connection leave, a due confirmation is asked
  // for, a failed flush of the file being filled is tried again, and the
  // pages of a buffer that has drained and stayed quiet since the last pass
  // are given back.
  void Tend(Link& link) REQUIRES(link.mu());
  // The replay turn of the cache directory (one replayer at a time, so its
  // files go in number order): first the file being filled gets its name
  // when the link is ready (it holds the newest writes kept, which leave
  // after the older files); then, when a cache file waits and no other proxy
  // has the turn, takes it and lists the files in the order of their
  // numbers. False otherwise (an unchanged directory without files is not
  // listed again). EndReplay gives the turn back.
  bool BeginReplay(Link& link, std::vector<CacheFile>* files) REQUIRES(link.mu());
  void EndReplay(Link& link) REQUIRES(link.mu());
  // Sends one file in chunks, then confirms that the server has read it and
  // deletes it. True when the pass goes on to the next file (this one was
  // delivered, is gone, or was set aside as never to be sent); false after a
  // transport failure or when the file must be waited for, and it then stays
  // and is sent again whole later.
  bool Replay(Link& link, CacheFile* file, uint8_t* chunk) REQUIRES(link.mu());

  // --- Settings and the delivery report. ---

  // How long bytes handed to the file being filled may stay off the device:
  // 0 every write, -1 never, else milliseconds.
  void set_cache_sync(int32_t ms) { cache_.set_sync_interval(ms); }
  // The stream's part of the report: bytes waiting and unconfirmed, the
  // cache files, the counters.
  void Report(Link& link, DeliveryReport* report) REQUIRES(link.mu());
  // Cache files delivered and removed so far.
  uint64_t replayed_files() const { return counters_.replayed_files; }

 private:
  // Collects what the link did meanwhile: the outcome of a confirmation a
  // request took on its way out, and a loss (the unconfirmed bytes wait
  // again, ahead of the waiting writes).
  void Catch(Link& link) REQUIRES(link.mu());
  void PutBack();
  // Ends a write that appended `own` bytes (the newest waiting), `values`
  // values: Deliver, or hand every waiting byte to the file being filled
  // (see Write).
  int EndWrite(Link& link, uint64_t own, uint32_t values) REQUIRES(link.mu());
  // A write refused with -1010: its `values` are counted.
  int NotKept(uint32_t values);
  // Sends the waiting writes when the link is ready and no cache file waits,
  // and asks for a confirmation when one is due: 0, -1002 or -1003.
  // Otherwise -1002 and the bytes keep waiting. After a -1002 every byte of
  // the buffer is still kept (put back when it was lost).
  int Deliver(Link& link) REQUIRES(link.mu());
  // Empties the waiting part of the send buffer to make room: sent when it
  // can go out now, else into cache files (caching on) or dropped (caching
  // off); the next writes then have a whole kSendBufferSize of room. False
  // when a cache file cannot be written: the bytes not written then stay in
  // the buffer. Bytes leave from the front only.
  bool MakeRoom(Link& link) REQUIRES(link.mu());
  // MakeRoom for a write whose bytes begin at *mine among the waiting ones,
  // which it moves as bytes leave or come back in front of them.
  bool MakeRoomFor(Link& link, uint32_t* mine) REQUIRES(link.mu());
  // Hands the waiting bytes to the file being filled, a run (whole packets
  // in one block) at a time; a file holds at most kSendBufferSize bytes.
  // False when they cannot be written; the bytes not written stay waiting.
  bool Spill(Link& link) REQUIRES(link.mu());
  // Confirms every byte sent: the round trip, waited for. 0 forgets the
  // unconfirmed bytes; after a failure they wait again (a refusal also holds
  // streamed writes back until a login succeeds).
  int Confirm(Link& link) REQUIRES(link.mu());
  // Asks for a confirmation of every byte sent so far without waiting. Given
  // the first waiting run, it sends the run with the request behind it.
  int AskConfirmation(Link& link, const uint8_t* run = nullptr, uint32_t run_size = 0)
      REQUIRES(link.mu());
  // Takes the answer to the confirmation asked for, if any: with `wait`
  // false only when it has begun to arrive. 0, or -1002 after a transport
  // failure or a refusal (the bytes then wait again).
  int TakeConfirmation(Link& link, bool wait) REQUIRES(link.mu());
  // Appends one packet behind the waiting bytes and counts its bytes in
  // *appended. False, with the buffer unchanged, when it does not fit the
  // room left or one packet.
  bool AppendPacket(const StreamedWrite& op, uint32_t first, uint32_t n, uint64_t* appended);

  CacheFiles cache_;
  bool use_cache_ = false;
  SendBuffer send_;
  // A confirmation asked for and not yet answered, and the stream position
  // it covers.
  bool confirming_ = false;
  uint64_t confirm_position_ = 0;
  // The stream position the last background pass had sent up to.
  uint64_t pass_position_ = 0;
  // Deliveries so far, and as the last background pass saw them: a pass
  // that finds the same number finds a quiet key.
  uint64_t deliveries_ = 0;
  uint64_t deliveries_seen_ = 0;
  // The link's losses as last collected.
  uint64_t losses_seen_ = 0;
  // For the delivery report.
  DeliveryCounters counters_;
};

}  // namespace vorn
