// Fuzz target of the streamed history (VornGetHistRawEach): arbitrary bytes
// as the answer whose records are handed to a callback packet by packet,
// then a second call that must get its own answer.
//
// Input: one byte saying after how many batches the callback asks to stop
// (0: never), then the first call's answer, read by a proxy started offline
// as in reply_loops_fuzz. The bytes are cut after the first packet with the
// more flag 0 (what frames the answer) and a known answer of one record is
// put behind it. The callback checks that each batch lies in memory it may
// read (an AddressSanitizer shadow check over the whole batch), that every
// record is inside the range asked for, and that nothing comes after it
// asked to stop. Then:
//   - when the bytes frame a whole answer, the first call must have left the
//     connection right behind it: no loss counted, and the second call gets
//     exactly the known record. A call told to stop returns 0.
//   - when they do not (a packet length below the header, or the bytes end
//     inside the answer), the first call fails as a lost connection and so
//     does the second, delivering nothing.
// One input is one answer of a few packets (libFuzzer's input size bounds
// it). Its cost is the library's own: a call that meets a compressed block
// takes the Basic Data decoder's workspace (some 250 KB, set up afresh by
// every call, as a host's call does) and that setup is most of the time of
// such an input; it is kept rather than shared across inputs, since sharing
// it would no longer be the call a host makes. On this machine, loaded by
// other builds (load average 4-5), 60 seconds ran 4,400 inputs a second.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "VornProxyApi.h"
#include "base/wire.h"
#include "history/codec/history_block.h"
#include "transport/packet.h"
#include "transport/proxy.h"
#include "transport/registry.h"

namespace {

constexpr int32_t kStart = 10;
constexpr int32_t kEnd = 1 << 30;
constexpr uint32_t kKnownTime = 123456;
constexpr double kKnownValue = 42.5;
constexpr uint16_t kKnownStatus = 7;

struct Receiver {
  uint32_t stop_after = 0;  // 0: never
  uint32_t batches = 0;
  uint64_t records = 0;
  bool stopped = false;
  NumericValue last{};
};

int32_t VORN_CALL Take(void* context, const NumericValue* records, uint32_t count) {
  auto* r = static_cast<Receiver*>(context);
  if (r->stopped || records == nullptr || count == 0) std::abort();
  if (__asan_region_is_poisoned(const_cast<NumericValue*>(records), count * sizeof *records)) {
    std::abort();
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (records[i].time < static_cast<uint32_t>(kStart) ||
        records[i].time > static_cast<uint32_t>(kEnd)) {
      std::abort();
    }
  }
  r->last = records[count - 1];
  r->records += count;
  ++r->batches;
  r->stopped = r->stop_after != 0 && r->batches >= r->stop_after;
  return r->stopped ? 1 : 0;
}

// The end of the first packet with the more flag 0, or 0 when the bytes
// hold no whole answer (a length below the header frames nothing further).
size_t AnswerEnd(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (size - at >= vorn::kHeaderSize) {
    const vorn::PacketHeader h = vorn::DecodeHeader(data + at);
    if (h.length < vorn::kHeaderSize || h.length > size - at) return 0;
    at += h.length;
    if (h.more == 0) return at;
  }
  return 0;
}

// One reply packet carrying one plain record.
std::vector<uint8_t> KnownAnswer() {
  std::vector<uint8_t> packet(vorn::kHeaderSize + 11 + vorn::codec::kWireRecordSize);
  vorn::PacketHeader h;
  h.command = 0x43;
  h.count = 1;
  h.length = static_cast<uint16_t>(packet.size());
  h.reply = 1;
  vorn::EncodeHeader(h, packet.data());
  vorn::WireWriter w(packet.data() + vorn::kHeaderSize, packet.size() - vorn::kHeaderSize);
  vorn::codec::WriteBlockHead(w, {4, 1, vorn::codec::kWireRecordSize});
  vorn::codec::WriteWireRecord(w, {static_cast<int32_t>(kKnownTime), kKnownStatus, kKnownValue});
  return packet;
}

uint64_t Losses(vorn::Proxy& proxy) {
  uint64_t losses = 0;
  proxy.Transact([&](vorn::Link& link) {
    link.mu().AssertHeld();
    losses = link.losses();
    return 0;
  });
  return losses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> known = KnownAnswer();
  if (size < 1) return 0;
  VornSetLogHandler(nullptr, nullptr);
  const uint8_t* answer = data + 1;
  const size_t end = AnswerEnd(answer, size - 1);
  const size_t stream_size = end != 0 ? end + known.size() : size - 1;
  std::unique_ptr<uint8_t[]> stream(new uint8_t[stream_size ? stream_size : 1]);
  if (end != 0) {
    std::memcpy(stream.get(), answer, end);
    std::memcpy(stream.get() + end, known.data(), known.size());
  } else if (stream_size != 0) {
    std::memcpy(stream.get(), answer, stream_size);
  }

  auto proxy = std::make_shared<vorn::Proxy>(false, "", 0);
  proxy->StartOffline(stream.get(), stream_size);
  const uint32_t key = vorn::Registry::Instance().Add(proxy);
  Receiver first;
  first.stop_after = data[0] % 4;
  const int32_t rc1 = VornGetHistRawEach(key, "a", kStart, kEnd, &Take, &first);
  const uint64_t losses = Losses(*proxy);
  Receiver second;
  const int32_t rc2 = VornGetHistRawEach(key, "a", kStart, kEnd, &Take, &second);
  vorn::Registry::Instance().Dispose(key);

  if (end != 0) {
    if (losses != 0) std::abort();
    if (first.stopped && rc1 != VORN_OK) std::abort();
    if (rc2 != VORN_OK || second.records != 1 || second.last.time != kKnownTime ||
        second.last.value != kKnownValue || second.last.status != kKnownStatus) {
      std::abort();
    }
  } else if (rc1 != VORN_E_TRANSPORT || rc2 != VORN_E_TRANSPORT || second.records != 0) {
    std::abort();
  }
  return 0;
}
