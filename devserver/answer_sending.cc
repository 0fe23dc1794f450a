/*
 * Packets are concatenated into buffers and each buffer goes to SendBuffer, which waits on the
 * socket in 100 ms slices, rechecking the dropped flag and the patience between slices. A packet
 * is reported through packet_sent only after its whole buffer has left.
 */
#include "devserver/answer_sending.h"

namespace vorn::dev {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for the socket lasts before the flags are looked at.
constexpr std::chrono::milliseconds kSlice{100};

SendEnd SendBuffer(const AnswerTarget& target, const uint8_t* data, size_t size) {
  Clock::time_point last_taken = Clock::now();
  while (size > 0) {
    if (target.dropped) return SendEnd::kFailed;
    const long n = platform::SendWithin(target.socket, data, size, kSlice);
    if (n < 0) return SendEnd::kFailed;
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      last_taken = Clock::now();
      continue;
    }
    // Patience counts from the last byte taken, not from the start of the call, and is asked again
    // at each empty slice.
    const std::chrono::milliseconds patience = target.patience();
    if (patience.count() > 0 && Clock::now() - last_taken >= patience) return SendEnd::kUnread;
  }
  return SendEnd::kSent;
}

}  // namespace

SendEnd SendGathered(const AnswerTarget& target, const std::vector<std::vector<uint8_t>>& packets,
                     size_t n) {
  std::vector<uint8_t> gathered;
  size_t first = 0;  // the first packet in `gathered`
  for (size_t i = 0; i < n; ++i) {
    const std::vector<uint8_t>& p = packets[i];
    gathered.insert(gathered.end(), p.begin(), p.end());
    // A packet larger than kGatherBytes still goes out alone, and the last packet always flushes.
    if (i + 1 < n && gathered.size() + packets[i + 1].size() <= kGatherBytes) continue;
    const SendEnd end = SendBuffer(target, gathered.data(), gathered.size());
    if (end != SendEnd::kSent) return end;
    // If a send fails partway through a buffer, none of that buffer's packets are reported.
    for (; first <= i; ++first) target.packet_sent(packets[first].size());
    gathered.clear();
  }
  return SendEnd::kSent;
}

}  // namespace vorn::dev
