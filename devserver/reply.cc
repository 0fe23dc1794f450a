/*
 * Builds a handler's answer into one reusable packet buffer. Each completed packet is copied out
 * into packets_. NewPacket, body and AddRecord all start packets lazily, and each new packet first
 * ends the previous one through EndPacket. EndPacket writes the length into the header, stores the
 * packet and keeps a running total against the size bound. Finish ends the last packet, and if the
 * bound was passed or a record never fit, it replaces everything with one kStatusAnswerTooLarge
 * packet. It then sets the more flags, which can only be known once all packets exist.
 */
#include "devserver/reply.h"

#include "devserver/status.h"

namespace vorn::dev {

Reply::Reply(uint8_t command, size_t records_per_packet, size_t max_answer_bytes)
    : command_(command),
      records_per_packet_(records_per_packet ? records_per_packet : 1),
      max_answer_bytes_(max_answer_bytes) {}

WireWriter& Reply::NewPacket(int16_t status, uint16_t count) {
  EndPacket();
  buf_.resize(kMaxPacketSize);
  // The body writer starts after the header bytes. The header itself is encoded only in EndPacket.
  writer_.emplace(buf_.data() + kHeaderSize, kMaxBodySize);
  header_ = PacketHeader{};
  header_.command = command_;
  header_.status = status;
  header_.count = count;
  header_.reply = 1;
  records_ = 0;
  return *writer_;
}

WireWriter& Reply::body() { return writer_ ? *writer_ : NewPacket(); }

void Reply::set_status(int16_t status) {
  // Calling body() first makes sure a packet exists for the status to land on.
  body();
  header_.status = status;
}

void Reply::set_count(uint16_t count) {
  body();
  header_.count = count;
}

bool Reply::AddRecord(const std::function<void(WireWriter&)>& write) {
  if (over_bound_) return false;
  if (!writer_ || records_ >= records_per_packet_) NewPacket();
  // The writer is rolled back to this mark if the record does not fit, so a partly written record
  // never stays in a packet.
  const size_t mark = writer_->size();
  write(*writer_);
  if (!writer_->ok()) {
    writer_->Truncate(mark);
    // Only a fresh packet can tell a full packet from a record that can
    // never fit.
    if (records_ == 0) {
      too_large_ = true;
      return false;
    }
    NewPacket();
    write(*writer_);
    if (!writer_->ok()) {
      // The record did not fit even an empty body, so nothing of it is kept.
      writer_->Truncate(0);
      too_large_ = true;
      return false;
    }
  }
  ++records_;
  header_.count = static_cast<uint16_t>(records_);
  return true;
}

void Reply::Fail(int16_t status) {
  packets_.clear();
  answer_bytes_ = 0;
  // over_bound_ is cleared too, so a failure packet can be stored even after the bound was passed.
  over_bound_ = false;
  too_large_ = false;
  writer_.reset();
  NewPacket(status);
}

void Reply::EndPacket() {
  if (!writer_) return;
  if (!writer_->ok()) too_large_ = true;
  // An overflowed body is dropped and sent as header only. too_large_ makes Finish fail the
  // answer.
  const size_t body_size = writer_->ok() ? writer_->size() : 0;
  header_.length = static_cast<uint16_t>(kHeaderSize + body_size);
  writer_.reset();
  if (over_bound_) return;
  // After the bound is passed, packets are still ended but no longer counted or stored.
  answer_bytes_ += header_.length;
  if (answer_bytes_ > max_answer_bytes_) {
    // The rest of the answer is built into the one packet buffer and dropped.
    over_bound_ = true;
    packets_.clear();
    packets_.shrink_to_fit();
    return;
  }
  EncodeHeader(header_, buf_.data());
  packets_.emplace_back(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(header_.length));
}

std::vector<std::vector<uint8_t>> Reply::Finish() {
  EndPacket();
  if (too_large_ || over_bound_) {
    Fail(kStatusAnswerTooLarge);
    // Fail starts the failure packet, and this EndPacket stores it.
    EndPacket();
  }
  if (packets_.empty()) {
    NewPacket();
    EndPacket();
  }
  for (size_t i = 0; i < packets_.size(); ++i) {
    PacketHeader h = DecodeHeader(packets_[i].data());
    // For example, three packets get more flags 1, 1 and 0, and a single packet gets 0.
    h.more = i + 1 < packets_.size() ? 1 : 0;
    EncodeHeader(h, packets_[i].data());
  }
  return std::move(packets_);
}

}  // namespace vorn::dev
