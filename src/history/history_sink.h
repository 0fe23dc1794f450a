// Where history queries put their records.
//
// The query steps (history_steps.h) never assume one output shape: they ask
// a sink for the slot of the next record and fill it. A slot that is not
// given (the sink is full) drops that record; the sink counts the drops and
// the query turns them into VORN_E_CAPACITY while it reads on to the last
// reply packet.
//
//   ArraySink    the caller's array and its capacity (the exports)
//   GrowingSink  a vector that grows up to a limit (the global API's cursors)
//   BatchSink    one reply packet's records, handed on and emptied after
//                each packet (VornGetHistRawEach)
//
// Once a sink has refused a record it refuses every later one, so a step may
// skip ahead arithmetically instead of offering records one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace vorn {

class SinkBase {
 public:
  virtual ~SinkBase() = default;
  // Records stored so far.
  uint32_t count() const { return count_; }
  // Records refused for want of room.
  uint64_t dropped() const { return dropped_; }
  bool full() const { return full_; }

 protected:
  uint32_t count_ = 0;
  uint64_t dropped_ = 0;
  bool full_ = false;
};

template <class Record>
class RecordSink : public SinkBase {
 public:
  // The slot of the next record, valid until the next call; its contents are
  // unspecified, so the caller writes every field. nullptr when there is no
  // room: the record is dropped and counted.
  Record* Next() {
    Record* slot = full_ ? nullptr : Claim();
    if (slot == nullptr) {
      full_ = true;
      ++dropped_;
      return nullptr;
    }
    ++count_;
    return slot;
  }
  // Counts records that would have been offered to a full sink, without
  // offering them.
  void Drop(uint64_t n) {
    if (n == 0) return;
    full_ = true;
    dropped_ += n;
  }

 private:
  // The next slot, or nullptr when the sink has no room left.
  virtual Record* Claim() = 0;
};

// The caller's array: out[0, capacity). Nothing outside it is written.
template <class Record>
class ArraySink final : public RecordSink<Record> {
 public:
  ArraySink(Record* out, uint32_t capacity) : out_(out), capacity_(capacity) {}

 private:
  Record* Claim() override { return this->count_ < capacity_ ? &out_[this->count_] : nullptr; }

  Record* out_;
  uint32_t capacity_;
};

// A buffer that grows as records arrive, up to `limit` records; the memory
// is taken as needed rather than reserved for the limit up front.
template <class Record>
class GrowingSink final : public RecordSink<Record> {
 public:
  explicit GrowingSink(size_t limit) : limit_(limit) {}

  std::vector<Record>& records() { return records_; }

 private:
  // Memory running out counts as the limit: the records so far stay and
  // the query reports VORN_E_CAPACITY.
  Record* Claim() override {
    if (records_.size() >= limit_ || records_.size() >= UINT32_MAX) return nullptr;
    try {
      records_.emplace_back();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return &records_.back();
  }

  size_t limit_;
  std::vector<Record> records_;
};

// The records of one reply packet: the query hands them on after each
// packet and empties the batch, so memory stays at one packet's records
// whatever the answer's length. Only memory running out refuses a record.
template <class Record>
class BatchSink final : public RecordSink<Record> {
 public:
  const std::vector<Record>& batch() const { return batch_; }
  void Clear() { batch_.clear(); }

 private:
  Record* Claim() override {
    try {
      batch_.emplace_back();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return &batch_.back();
  }

  std::vector<Record> batch_;
};

}  // namespace vorn
