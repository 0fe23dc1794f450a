// SendBuffer: the streamed writes of a proxy, from the moment a write puts
// them in until the server has confirmed that it read them.
//
// One run of mapped pages, cut into kSendBlocks blocks of kSendBufferSize
// bytes. The blocks in use hold the stream in order; in each of them
// [begin, sent) was sent and waits for a confirmation, and [sent, end) waits
// to be sent. Every sent byte comes before every waiting one. Writes go to
// the last block in use (the open one) while it has room; then the lowest
// free block is opened, so a busy key keeps cycling through a few hot pages
// and nothing is ever copied to make room.
//
// Positions in the stream (a byte's block start plus its offset) only grow,
// so a confirmation names the stream position it covers and frees every byte
// before it, whichever blocks they sit in.
#pragma once

#include <cstdint>

#include "platform/pages.h"

namespace vorn {

// Streamed writes waiting to be sent fill at most this many bytes: the send
// buffer of the protocol's description, and the largest cache file.
inline constexpr uint32_t kSendBufferSize = 1048576;
// Blocks of kSendBufferSize bytes: what waits to be sent and what waits for
// a confirmation together never exceed them.
inline constexpr uint32_t kSendBlocks = 4;
inline constexpr uint32_t kSendRegionSize = kSendBlocks * kSendBufferSize;

class SendBuffer {
 public:
  // Maps the pages (nothing is resident until written); false when the
  // system has none. Unmap forgets every byte.
  bool Map();
  void Unmap();

  // --- For the writes. ---

  // Bytes waiting to be sent.
  uint32_t waiting() const;
  // How many more waiting bytes fit behind tail() without a new block.
  uint32_t room() const;
  uint8_t* tail() const;
  // Counts `n` bytes just written at tail().
  void Grow(uint32_t n);
  // Drops the newest waiting bytes, keeping the first `n`.
  void KeepWaiting(uint32_t n);

  // --- For the stream. ---

  bool empty() const;              // nothing sent unconfirmed, nothing waiting
  uint32_t unconfirmed() const;    // bytes sent and not yet confirmed
  uint64_t sent_position() const;  // the stream position just past the last sent byte
  // Some byte sent before stream position `position` is still unconfirmed.
  bool UnconfirmedBefore(uint64_t position) const;
  // The first run of waiting bytes (in one block): null when none waits.
  uint8_t* FirstWaiting(uint32_t* size) const;
  // That run was sent whole; it waits for a confirmation now.
  void MarkSent();
  // The first `n` bytes of that run went elsewhere (a cache file).
  void TakeWaiting(uint32_t n);
  // Every waiting byte is dropped.
  void DropWaiting();
  // Every byte before stream position `position` was read by the server.
  void Confirm(uint64_t position);
  // The connection failed: the unconfirmed bytes wait again, where they are.
  void PutBack();
  // Makes the open block empty, or opens a free one, after the waiting bytes
  // have left: false when every block holds unconfirmed bytes.
  bool OpenBlock();
  // Gives back the memory of every block that holds nothing.
  void ReleaseIdle();

 private:
  struct Block {
    uint64_t position = 0;  // stream position of the block's first byte
    uint32_t begin = 0, sent = 0, end = 0;
    uint32_t touched = 0;  // highest end since its pages were given back
  };
  Block& open() { return blocks_[order_[count_ - 1]]; }
  const Block& open() const { return blocks_[order_[count_ - 1]]; }
  uint8_t* data(uint32_t index) const { return pages_.get() + index * kSendBufferSize; }
  // Blocks that hold nothing leave the stream; the open block stays, reset
  // to its start.
  void Tidy();

  platform::PageBuffer pages_;
  Block blocks_[kSendBlocks];
  uint8_t order_[kSendBlocks] = {0};  // the blocks in use, in stream order
  uint32_t count_ = 1;                // at least the open block
};

}  // namespace vorn
