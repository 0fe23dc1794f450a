// The list reads against the devserver playing a slow link: their requests
// are kept in flight, so the server holds several unanswered at once, and
// every record still lands in its place. Checked by the server's counters
// (requests read against answers sent), not by timing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/dev_server.h"
#include "support/dev_fixture.h"
#include "support/library_key.h"

namespace vorn::testing {
namespace {

constexpr uint32_t kNames = 3000;  // 26 requests of at most 118 names
constexpr uint32_t kTime = 1'000'000;
// In flight at the server at one moment; one request at a time never has
// more than one.
constexpr uint64_t kHeldAtOnce = 8;

TEST(ListsInFlight, RequestsLeaveWhileEarlierAnswersAreHeld) {
  dev::Options opt;
  // Long enough that answers do not leave while the next requests are read.
  opt.answer_delay = std::chrono::milliseconds(250);
  opt.records_per_packet = 50;
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  std::vector<std::string> names;
  server->store().Locked([&](dev::StoreData& d) {
    for (uint32_t i = 0; i < kNames; ++i) {
      names.push_back("flight." + std::to_string(i));
      dev::AddValue(d.points[names.back()], dev::ValueRecord{.time = kTime, .value = i * 2.0});
    }
  });
  std::vector<const char*> ptrs;
  for (const std::string& n : names) ptrs.push_back(n.c_str());
  LibraryKey key(server->port());

  struct Call {
    const char* name;
    std::function<int(NumericValue*)> run;
  };
  const Call calls[] = {
      {"GetRTValueList",
       [&](NumericValue* out) { return GetRTValueList(key, ptrs.data(), out, kNames); }},
      {"GetHistMatrix",
       [&](NumericValue* out) {
         return GetHistMatrix(key, ptrs.data(), kTime, out, static_cast<int32_t>(kNames));
       }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    std::vector<NumericValue> out(kNames);
    int rc = -1;
    std::thread reader([&] { rc = call.run(out.data()); });
    // Answers sent count as handled only once they have left.
    const bool several_held = server->WaitForCounters(
        [](const dev::CounterSnapshot& c) {
          return c.packets_received - c.requests_handled >= kHeldAtOnce;
        },
        std::chrono::seconds(30));
    reader.join();
    EXPECT_TRUE(several_held);
    ASSERT_EQ(rc, VORN_OK);
    for (uint32_t i = 0; i < kNames; ++i) {
      ASSERT_EQ(+out[i].time, kTime) << i;
      ASSERT_EQ(+out[i].value, i * 2.0) << i;
    }
  }
}

}  // namespace
}  // namespace vorn::testing
