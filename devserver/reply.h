// The answer a handler builds: one or many packets. The handler fills bodies
// with a WireWriter; the more flag, packet lengths and record counts are set
// here, so no handler writes a header by hand.
//
//   reply.body().Str("text");             // single-packet answer
//   reply.AddRecord([&](WireWriter& w) {  // list answer, split into packets
//     w.Str(name);
//     w.U32(value);
//   });
//   reply.Fail(kStatusBadRequest);        // one empty packet with a status
//
// Every packet carries the request's command code, the protocol mark and
// reply flag 1. A handler that emits nothing answers with one empty packet of
// status 0.
//
// One answer has a bound on its size (all its packets together): an answer
// that would pass it is dropped as it grows, so its memory stays bounded, and
// goes out as one empty packet of status kStatusAnswerTooLarge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "transport/packet.h"

namespace vorn::dev {

class Reply {
 public:
  // No bound on the answer's size unless one is given.
  static constexpr size_t kUnbounded = SIZE_MAX;

  // records_per_packet: the most records AddRecord puts into one packet
  // (at least 1); max_answer_bytes: the bound on the answer's packets.
  Reply(uint8_t command, size_t records_per_packet, size_t max_answer_bytes = kUnbounded);
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // Ends the packet being built (if any) and begins a new one with the given
  // status and record count; returns the writer for its body.
  WireWriter& NewPacket(int16_t status = 0, uint16_t count = 0);
  // The body writer of the packet being built; begins a packet when none is.
  WireWriter& body();
  void set_status(int16_t status);
  void set_count(uint16_t count);

  // Appends one record written by write() to the list answer and counts it in
  // the packet's record count. A new packet begins when the current one holds
  // records_per_packet records or the record would not fit its body. A record
  // larger than a whole packet body fails the answer with
  // kStatusAnswerTooLarge; the result is then false, as it is for every
  // record once the answer has passed its bound.
  bool AddRecord(const std::function<void(WireWriter&)>& write);

  // Drops everything built so far: the answer is one empty packet with this
  // status. Later calls still add packets behind it.
  void Fail(int16_t status);

  size_t records_per_packet() const { return records_per_packet_; }

  // The finished answer, one byte vector per packet, more flag set on all but
  // the last. A packet whose body overflowed through body() fails the answer
  // with kStatusAnswerTooLarge.
  std::vector<std::vector<uint8_t>> Finish();

 private:
  void EndPacket();

  uint8_t command_;
  size_t records_per_packet_;
  std::vector<std::vector<uint8_t>> packets_;
  // The packet being built: header fields, the buffer and its body writer.
  std::vector<uint8_t> buf_;
  std::optional<WireWriter> writer_;
  PacketHeader header_;
  size_t records_ = 0;
  bool too_large_ = false;
  size_t max_answer_bytes_;
  size_t answer_bytes_ = 0;  // of the finished packets
  bool over_bound_ = false;  // the answer passed the bound; nothing is kept
};

}  // namespace vorn::dev
