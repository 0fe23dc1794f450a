// Sending one answer: its packets are gathered into buffers of up to
// kGatherBytes and each buffer goes out in as few sends as the socket takes,
// so a list answer of many small packets costs a few system calls rather
// than one per packet.
//
// A client that takes no byte for its patience is given up on (kUnread):
// the caller drops the connection, so an answer nobody reads does not hold
// its memory (unsent_answers.h) for longer than that.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/net.h"

namespace vorn::dev {

inline constexpr size_t kGatherBytes = size_t{256} << 10;

enum class SendEnd {
  kSent,    // every packet has left
  kFailed,  // the connection broke or was dropped
  kUnread,  // the client took nothing for its patience
};

struct AnswerTarget {
  platform::SocketHandle socket;
  const std::atomic<bool>& dropped;
  // How long the client may take nothing (0 or less: no limit); asked again
  // while it takes nothing, since the server may run short of room.
  std::function<std::chrono::milliseconds()> patience;
  // Called for each packet once it has left, with its size.
  std::function<void(size_t)> packet_sent;
};

// Sends packets[0, n).
SendEnd SendGathered(const AnswerTarget& target, const std::vector<std::vector<uint8_t>>& packets,
                     size_t n);

}  // namespace vorn::dev
