// Lists of names that span many requests, whose requests are kept in flight:
// against a scripted peer, the bytes on the wire are exactly those of the
// requests sent one after another's answer, every answer lands in its own
// request's elements, and a failure in the middle ends the call as it always
// did, with no answer of the call left unread for the next.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/guarded_array.h"
#include "support/library_key.h"
#include "support/scripted_peer.h"

namespace vorn::testing {
namespace {

constexpr uint32_t kTime = 1'700'000'000;

// One list operation as a row of the table.
struct ListCall {
  const char* name;
  Cmd cmd;
  uint32_t per_request;
  bool payload;     // records carry a text or image (u16 length, bytes), not an f64
  bool time_first;  // every request body starts with the u32 time
  size_t record_size;
  // Runs the call over names[0..count-1] into `out`.
  std::function<int(uint32_t key, const char* const* names, void* out, uint32_t count)> run;
};

const ListCall kCalls[] = {
    {"GetRTValueList", Cmd::kGetRTValueList, 118, false, false, sizeof(NumericValue),
     [](uint32_t key, const char* const* n, void* out, uint32_t count) {
       return GetRTValueList(key, n, static_cast<NumericValue*>(out), count);
     }},
    {"GetStringRTValueList", Cmd::kGetStringRTValueList, 118, true, false, sizeof(StringValue),
     [](uint32_t key, const char* const* n, void* out, uint32_t count) {
       return GetStringRTValueList(key, n, static_cast<StringValue*>(out), count);
     }},
    {"GetImageRTValueList", Cmd::kGetImageRTValueList, 2, true, false, sizeof(ImageValue),
     [](uint32_t key, const char* const* n, void* out, uint32_t count) {
       return GetImageRTValueList(key, n, static_cast<ImageValue*>(out), count);
     }},
    {"GetHistMatrix", Cmd::kGetHistMatrix, 118, false, true, sizeof(NumericValue),
     [](uint32_t key, const char* const* n, void* out, uint32_t count) {
       return GetHistMatrix(key, n, static_cast<int32_t>(kTime), static_cast<NumericValue*>(out),
                            static_cast<int32_t>(count));
     }},
    {"GetStringHistMatrix", Cmd::kGetStringHistMatrix, 100, true, true, sizeof(StringValue),
     [](uint32_t key, const char* const* n, void* out, uint32_t count) {
       return GetStringHistMatrix(key, n, kTime, static_cast<StringValue*>(out),
                                  static_cast<int32_t>(count));
     }},
    {"GetImageHistMatrix", Cmd::kGetImageHistMatrix, 2, true, true, sizeof(ImageValue),
     [](uint32_t key, const char* const* n, void* out, uint32_t count) {
       return GetImageHistMatrix(key, n, kTime, static_cast<ImageValue*>(out),
                                 static_cast<int32_t>(count));
     }},
};

// Enough names for 21 requests, the last one short.
uint32_t NameCount(const ListCall& c) { return c.per_request * 20 + 1; }

std::vector<std::string> Names(uint32_t n) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < n; ++i)
    names.push_back("plant.unit" + std::to_string(i % 7) + ".tag" + std::to_string(i));
  return names;
}

std::vector<const char*> Pointers(const std::vector<std::string>& names) {
  std::vector<const char*> out;
  for (const std::string& n : names) out.push_back(n.c_str());
  return out;
}

// The request for names[first .. first+n-1], as the call sends it.
std::vector<uint8_t> Request(const ListCall& c, const std::vector<std::string>& names,
                             uint32_t first, uint32_t n) {
  return MakePacket(static_cast<uint8_t>(c.cmd), static_cast<uint16_t>(n), 0, 0,
                    BuildBody([&](WireWriter& w) {
                      if (c.time_first) w.U32(kTime);
                      for (uint32_t i = first; i < first + n; ++i) w.Str(names[i]);
                    }),
                    1);
}

// Records first .. first+n-1, each stamped with its own index; payloads of
// a few bytes.
std::vector<uint8_t> Records(const ListCall& c, uint32_t first, uint32_t n) {
  return BuildBody([&](WireWriter& w) {
    for (uint32_t i = first; i < first + n; ++i) {
      w.U32(i);
      if (c.payload) {
        w.Str("v" + std::to_string(i));
      } else {
        w.F64(i * 0.25);
      }
      w.U16(static_cast<uint16_t>(i));
    }
  });
}

// The answer to a request of n names, in one packet.
std::vector<uint8_t> Answer(const ListCall& c, uint32_t first, uint32_t n) {
  return ReplyPacket(c.cmd, 0, static_cast<uint16_t>(n), Records(c, first, n));
}

// The time stamped in element i of an output array (every record starts
// with its u32 time).
uint32_t TimeAt(const std::vector<uint8_t>& out, const ListCall& c, uint32_t i) {
  uint32_t t;
  std::memcpy(&t, out.data() + static_cast<size_t>(i) * c.record_size, sizeof t);
  return t;
}

TEST(NameBatches, EveryListSendsTheLockstepBytesAndFillsEachElementFromItsAnswer) {
  for (const ListCall& c : kCalls) {
    SCOPED_TRACE(c.name);
    const uint32_t count = NameCount(c);
    const auto names = Names(count);
    const auto ptrs = Pointers(names);
    ScriptedPeer peer;
    std::vector<uint8_t> expected;
    for (uint32_t first = 0; first < count; first += c.per_request) {
      const uint32_t n = std::min(c.per_request, count - first);
      const auto request = Request(c, names, first, n);
      expected.insert(expected.end(), request.begin(), request.end());
      peer.AddAnswer(Answer(c, first, n));
    }
    LibraryKey key(peer.port());
    std::vector<uint8_t> out(static_cast<size_t>(count) * c.record_size, 0x5A);
    ASSERT_EQ(c.run(key, ptrs.data(), out.data(), count), VORN_OK);
    EXPECT_EQ(peer.RawStream(0), expected);
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(TimeAt(out, c, i), i) << i;
  }
}

TEST(NameBatches, AFailureInTheMiddleEndsTheCallAsBeforeAndLeavesNothingUnread) {
  // The answer to request 9 of 21 fails; the requests behind it may already
  // be on their way (their answers are the peer's empty default), and none
  // of theirs may be stored or left for the next call.
  struct Failure {
    const char* name;
    std::function<std::vector<uint8_t>(const ListCall&, uint32_t first, uint32_t n)> answer;
    int result;
    // The failing request's first record, which came before the failure,
    // stays stored (a packet found too long is refused whole by some calls).
    bool stores_failing_request;
  };
  const Failure failures[] = {
      {"a status", [](const ListCall& c, uint32_t, uint32_t) { return ReplyPacket(c.cmd, -21); },
       -21, false},
      {"a status after records, more flag set",
       [](const ListCall& c, uint32_t first, uint32_t n) {
         return Concat(
             {ReplyPacket(c.cmd, 0, 1, Records(c, first, 1), true),
              ReplyPacket(c.cmd, VORN_E_CAPACITY, 0, {}, true),
              ReplyPacket(c.cmd, 0, static_cast<uint16_t>(n - 1), Records(c, first + 1, n - 1))});
       },
       VORN_E_CAPACITY, true},
      {"more records than names",
       [](const ListCall& c, uint32_t first, uint32_t n) { return Answer(c, first, n + 1); },
       VORN_E_BAD_REPLY, false},
  };
  for (const ListCall& c : kCalls) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(c.name) + ", " + f.name);
      const uint32_t count = NameCount(c);
      const auto names = Names(count);
      const auto ptrs = Pointers(names);
      const uint32_t failing = 9;
      ScriptedPeer peer;
      for (uint32_t b = 0; b < failing; ++b) {
        peer.AddAnswer(Answer(c, b * c.per_request, c.per_request));
      }
      peer.AddAnswer(f.answer(c, failing * c.per_request, c.per_request));
      LibraryKey key(peer.port());
      std::vector<uint8_t> out(static_cast<size_t>(count) * c.record_size, 0);
      EXPECT_EQ(c.run(key, ptrs.data(), out.data(), count), f.result);
      const uint32_t stored = failing * c.per_request + (f.stores_failing_request ? 1 : 0);
      for (uint32_t i = 0; i < stored; ++i) ASSERT_EQ(TimeAt(out, c, i), i) << i;
      const uint32_t untouched = (failing + 1) * c.per_request;
      for (uint32_t i = untouched; i < count; ++i) ASSERT_EQ(TimeAt(out, c, i), 0u) << i;
      // The requests that left are those of one at a time, up to wherever
      // the call stopped sending.
      const auto stream = peer.RawStream(0);
      std::vector<uint8_t> prefix;
      for (uint32_t first = 0; first < count && prefix.size() < stream.size();
           first += c.per_request) {
        const auto request = Request(c, names, first, std::min(c.per_request, count - first));
        prefix.insert(prefix.end(), request.begin(), request.end());
      }
      EXPECT_EQ(stream, prefix);
      // The next call on the key reads its own answer: nothing of this one
      // was left unread, and the connection was kept.
      peer.AddAnswer(ReplyPacket(Cmd::kGetRTValue, 0, 1, BuildBody([](WireWriter& w) {
                                   w.U32(77);
                                   w.F64(7.5);
                                   w.U16(7);
                                 })));
      NumericValue one{};
      ASSERT_EQ(GetRTValue(key, "next", &one), VORN_OK);
      EXPECT_EQ(+one.time, 77u);
      EXPECT_EQ(peer.Connections(), 1u);
    }
  }
}

TEST(NameBatches, LyingAnswersInTheMiddleStayInsideTheirRequest) {
  // Answers 0 to 3 are good, answer 4 lies, the rest are the peer's empty
  // default. Nothing may be read past a body or written past the request's
  // elements (or the caller's array: the guard), and the next call still
  // reads its own answer.
  struct Lie {
    const char* name;
    std::function<std::vector<uint8_t>(const ListCall&, uint32_t first, uint32_t n)> answer;
  };
  std::vector<Lie> lies = {
      {"a count past the body",
       [](const ListCall& c, uint32_t first, uint32_t n) {
         return ReplyPacket(c.cmd, 0, static_cast<uint16_t>(n), Records(c, first, n - 1));
       }},
      {"the largest count",
       [](const ListCall& c, uint32_t first, uint32_t) {
         return ReplyPacket(c.cmd, 0, 65535, Records(c, first, 1));
       }},
      {"records spread over more packets than names",
       [](const ListCall& c, uint32_t first, uint32_t n) {
         std::vector<uint8_t> out;
         for (uint32_t i = 0; i <= n + 2; ++i) {
           const auto p = ReplyPacket(c.cmd, 0, 1, Records(c, first + i, 1), i < n + 2);
           out.insert(out.end(), p.begin(), p.end());
         }
         return out;
       }},
      {"a payload length past the body",
       [](const ListCall& c, uint32_t, uint32_t) {
         return ReplyPacket(c.cmd, 0, 1, BuildBody([](WireWriter& w) {
                              w.U32(1);
                              w.U16(60000);
                              w.U32(0);
                            }));
       }},
  };
  uint32_t seed = 12345;
  for (int r = 0; r < 8; ++r) {
    lies.push_back({"random bytes", [seed = seed + r](const ListCall& c, uint32_t, uint32_t) {
                      uint32_t x = seed;
                      auto next = [&] { return x = x * 1103515245u + 12345u; };
                      std::vector<uint8_t> body(next() % 400);
                      for (uint8_t& b : body) b = static_cast<uint8_t>(next() >> 16);
                      return ReplyPacket(c.cmd, 0, static_cast<uint16_t>(next() % 300), body);
                    }});
  }
  for (const ListCall& c : kCalls) {
    for (const Lie& lie : lies) {
      SCOPED_TRACE(std::string(c.name) + ", " + lie.name);
      const uint32_t count = NameCount(c);
      const auto names = Names(count);
      const auto ptrs = Pointers(names);
      const uint32_t lying = 4;
      ScriptedPeer peer;
      for (uint32_t b = 0; b < lying; ++b)
        peer.AddAnswer(Answer(c, b * c.per_request, c.per_request));
      peer.AddAnswer(lie.answer(c, lying * c.per_request, c.per_request));
      LibraryKey key(peer.port());
      GuardedArray<uint8_t> out(static_cast<size_t>(count) * c.record_size, 0);
      c.run(key, ptrs.data(), out.data(), count);
      EXPECT_TRUE(out.GuardIntact());
      for (size_t i = static_cast<size_t>(lying + 1) * c.per_request * c.record_size;
           i < static_cast<size_t>(count) * c.record_size; ++i) {
        ASSERT_EQ(out[i], 0) << i;
      }
      peer.AddAnswer(ReplyPacket(Cmd::kPerformanceCheck, 0, 1, BuildBody([](WireWriter& w) {
                                   w.Str("Next");
                                   w.U32(9);
                                 })));
      PerformanceInfo info[1];
      int32_t n = 0;
      ASSERT_EQ(PerformanceCheck(key, info, 1, &n), VORN_OK);
      EXPECT_EQ(n, 1);
      EXPECT_EQ(+info[0].value, 9u);
    }
  }
}

}  // namespace
}  // namespace vorn::testing
