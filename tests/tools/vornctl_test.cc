// vornctl run as a process against an in-process devserver: every subcommand,
// its output forms, its exit codes and the ways it takes a password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
// A terminal, a FIFO and file modes for the cases at the end of this file.
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/config_dir.h"
#include "support/dev_fixture.h"
#include "support/library_key.h"
#include "support/os.h"
#include "support/temp_dir.h"
#include "transport/packet.h"

namespace {

using ::testing::HasSubstr;
using vorn::testing::LibraryKey;
using vorn::testing::TempDir;

// status keeps RunProgram's value, so -1 means vornctl could not be started or waited for.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the program that reads it starts.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs vornctl without a terminal (so it can never stop at a password
// prompt) with `input` on standard input.
Result Vornctl(const std::vector<std::string>& args, const std::string& input = "",
               const std::map<std::string, std::string>& env = {}) {
  // Each run gets its own directory for the three stream files; the directory is removed when the
  // function returns, after both outputs have been read.
  TempDir dir;
  WriteFile(dir.File("in"), input);
  // Every VORN_* setting inherited from the test's own environment is removed first and `env` is
  // applied after, so only what a test passes reaches vornctl.
  vorn::testing::ProgramRun run{
      VORNCTL_PATH,
      args,
      {"VORN_HOST", "VORN_PORT", "VORN_USER", "VORN_PASSWORD", "VORN_LOG", "VORN_TIMEOUT"},
      env,
      dir.File("in"),
      dir.File("out"),
      dir.File("err")};
  Result r;
  r.status = vorn::testing::RunProgram(run);
  r.out = ReadFile(dir.File("out"));
  r.err = ReadFile(dir.File("err"));
  return r;
}

// True when the text holds a control character other than a line end.
bool HasRawControl(const std::string& text) {
  // Checks byte by byte: C0 controls other than LF and CR, DEL, and 0x80 to 0x9F, which also
  // matches a UTF-8 sequence whose continuation byte lies in that range.
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      return true;
    }
  }
  return false;
}

class VornctlTest : public ::testing::Test {
 protected:
  // Each test starts with a fresh server in the default access mode; Start may replace it with one
  // built from other options.
  void SetUp() override { Start({}); }

  void Start(vorn::dev::Options options) {
    // Assigning destroys any earlier server; if the start fails, ASSERT_TRUE returns only from
    // this helper, so the test goes on and fails at its first use of the server.
    server_ = vorn::testing::StartDevServer(std::move(options));
    ASSERT_TRUE(server_);
    port_ = std::to_string(server_->port());
  }

  // vornctl with the server's port from VORN_PORT.
  Result Ctl(std::vector<std::string> args, const std::string& input = "",
             std::map<std::string, std::string> env = {}) {
    // emplace leaves untouched a VORN_PORT that the caller gave, so a test can point vornctl
    // elsewhere.
    env.emplace("VORN_PORT", port_);
    return Vornctl(args, input, env);
  }

  std::unique_ptr<vorn::dev::DevServer> server_;
  std::string port_;
};

TEST_F(VornctlTest, PingListsTheCounters) {
  Result r = Ctl({"ping"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("counter,value\n"));
  // The server is new for each test, so vornctl's own connection is the only one it has accepted.
  EXPECT_THAT(r.out, HasSubstr("ConnectionsAccepted,1\n"));
  // The library's "dispose" message never mixes with the results.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("dispose")));
}

TEST_F(VornctlTest, StatsPrintsTheDeliveryReportAsOneJsonLine) {
  Result r = Ctl({"stats"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::StartsWith("{\"started\":true,\"connected\":true,"));
  EXPECT_THAT(r.out, ::testing::EndsWith("}\n"));
  // Exactly one line end means the report is a single JSON line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(VornctlTest, WritesFromArgumentsAndFromCsvReadBack) {
  EXPECT_EQ(Ctl({"write", "a", "1.5", "--time", "2026-01-01T00:00:00Z", "--status", "3"}).status,
            0);
  // The CSV input mixes a header line, a comment, a line without status, a blank line, a quoted
  // name holding a comma and a CRLF ending; 1767225601 is one second after 2026-01-01T00:00:00Z.
  Result w = Ctl({"write"},
                 "name,time,value,status\n"
                 "# a comment line, skipped\n"
                 "b,1767225601,-2.25\n"
                 "\n"
                 "\"c,d\",2026-01-01 00:00:02,1e300,65535\r\n");
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(Ctl({"write", "--kind", "string", "s", "say \"hi\", twice", "--time", "5"}).status, 0);
  EXPECT_EQ(Ctl({"write", "--kind", "string"}, "t,6,\"x,y\"\nt,7,\n").status, 0);

  // The missing status of b reads back as 0, and 1e300 is printed back as 1e+300.
  Result r = Ctl({"read", "a", "b", "c,d", "--times", "seconds"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "name,time,value,status\n"
            "a,1767225600,1.5,3\n"
            "b,1767225601,-2.25,0\n"
            "\"c,d\",1767225602,1e+300,65535\n");
  // History over 0 to 10 gives both string values; the value left empty after the last comma reads
  // back as an empty field, not as a missing one.
  r = Ctl(
      {"history", "t", "--kind", "string", "--start", "0", "--end", "10", "--times", "seconds"});
  EXPECT_EQ(r.out, "name,time,value,status\nt,6,\"x,y\",0\nt,7,,0\n");
  // Snapshots at 3, 5, 7 and 9 with values stored at 6 and 7: the samples before the first value
  // take that first value, and the later samples take the value at 7.
  r = Ctl({"history", "t", "--kind", "string", "--mode", "snap", "--interval", "2", "--start", "3",
           "--end", "9", "--times", "seconds"});
  EXPECT_EQ(r.out, "name,time,value,status\nt,3,\"x,y\",0\nt,5,\"x,y\",0\nt,7,,0\nt,9,,0\n");
  // JSON escapes the quotes inside the value and gives times in ISO form, so time 5 reads as
  // 1970-01-01T00:00:05Z.
  r = Ctl({"read", "--kind", "string", "s", "t", "--format", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"name\":\"s\",\"time\":\"1970-01-01T00:00:05Z\",\"value\":\"say \\\"hi\\\", "
            "twice\",\"status\":0}\n"
            "{\"name\":\"t\",\"time\":\"1970-01-01T00:00:07Z\",\"value\":\"\",\"status\":0}\n");
}

TEST_F(VornctlTest, BadInputIsAUsageErrorNamingTheLine) {
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"a,1,2\nb,1\n", "line 2: expected name,time,value[,status]"},
      {"# header\n\na,1,2\nb,1,x\n", "line 4: bad number"},
      {"a,yesterday,2\n",
       "line 1: bad time \"yesterday\" (give seconds since 1970 UTC, or "
       "YYYY-MM-DD[THH:MM[:SS]] with an optional zone"},
      {"a,01/05/2024,2\n", "line 1: bad time \"01/05/2024\" (give"},
      {"a,2026-01-01T00:00:00+24:00,2\n", "line 1: bad time"},
      {"a,1,two\n", "line 1: bad number"},
      {"a,1,2,70000\n", "line 1: bad status"},
      {"\"a,1,2\n", "line 1: unbalanced quotes"},
      {std::string(200, 'n') + ",1,2\n", "must have 1 to 199 bytes"},
  };
  for (const Case& c : cases) {
    Result r = Ctl({"write"}, c.input);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.input;
  }
  // Nothing of a bad input within the first batch reaches the server.
  EXPECT_THAT(Ctl({"read", "a"}).err, HasSubstr("no such point a"));
  // Longer input: the batches before the bad line's are written, and said so.
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "many," + std::to_string(i) + ",1\n";
  Result r = Ctl({"write"}, input + "many,5000,x\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("line 5001: bad number \"x\" (4096 values of earlier lines were "
                               "written)"));
}

TEST_F(VornctlTest, AnAnswerNotInTimeFailsSayingItTimedOut) {
  for (const auto& [args, env] :
       std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>>{
           {{"--timeout", "0.3", "ping"}, {}},
           {{"ping"}, {{"VORN_TIMEOUT", "0.3"}}},
           {{"--timeout", "0.3", "read", "a"}, {}},
       }) {
    // The server holds back its answer to the next request, so vornctl's 0.3 s limit runs out; the
    // release after the run lets the held request finish before the next case starts.
    server_->StallNextUntilReleased();
    Result r = Ctl(args, "", env);
    server_->ReleaseStall();
    EXPECT_EQ(r.status, 1);
    // The 0.3 s limit appears in the message in milliseconds, as 300 ms.
    EXPECT_THAT(r.err, HasSubstr("transport failure (-1002): no answer from the server for 300 "
                                 "ms: timed out"));
    // The command ends: nothing is rebuilt or sent later.
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("rebuilt")));
    EXPECT_EQ(r.out, "");
  }
  // A negative or non-numeric timeout is refused as a usage error.
  EXPECT_EQ(Ctl({"--timeout", "-1", "ping"}).status, 2);
  EXPECT_EQ(Ctl({"--timeout", "soon", "ping"}).status, 2);
}

TEST_F(VornctlTest, ReadsImagesAsTheirLength) {
  LibraryKey key(server_->port());
  // The image is sent with time 9 and its first 300 data bytes set to 1; the read prints a bytes
  // column in place of the data.
  static ImageValue image{};
  image.time = 9;
  for (int i = 0; i < 300; ++i) image.data[i] = 1;
  ASSERT_EQ(SendSingleImagePoint(key, "img", &image, 1), VORN_OK);
  NumericValue barrier;
  GetRTValue(key, "img", &barrier);  // answered after the write was taken
  Result r = Ctl({"read", "--kind", "image", "img", "--times", "seconds"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name,time,bytes,status\nimg,9,300,0\n");
}

// Values at 100, 103, 106, ... 397, written through the library.
class HistoryTest : public VornctlTest {
 protected:
  void SetUp() override {
    VornctlTest::SetUp();
    key_ = std::make_unique<LibraryKey>(server_->port());
    std::vector<NumericValue> values;
    // Times 100, 103, …, 397 make 100 values; each value is a quarter of its time (100 gives 25),
    // and each status is 1.
    for (uint32_t t = 100; t < 400; t += 3) values.push_back({t, t * 0.25, 1});
    ASSERT_EQ(UpdatePointData(*key_, "h", values.data(), static_cast<uint16_t>(values.size())),
              VORN_OK);
  }

  // What one library read over the whole range gives, in vornctl's CSV.
  std::string Expected(const std::string& mode, int32_t start, int32_t end, int32_t interval) {
    // There is room for 1000 values, more than the 100 stored, so one call holds the whole answer
    // in every case.
    std::vector<NumericValue> v(1000);
    uint32_t count = 0;
    // Any mode other than raw and snap is read as snap-raw.
    int32_t rc = mode == "raw" ? GetHistRaw(*key_, "h", start, end, v.data(), 1000, &count)
                 : mode == "snap"
                     ? GetHistSnap(*key_, "h", start, end, interval, v.data(), 1000, &count)
                     : GetHistSnapRaw(*key_, "h", start, end, interval, v.data(), 1000, &count);
    EXPECT_EQ(rc, VORN_OK);
    std::string csv = "name,time,value,status\n";
    for (uint32_t i = 0; i < count; ++i) {
      char line[100];
      // %g prints 25 rather than 25.000000, which is the form the comparison expects vornctl to
      // write.
      std::snprintf(line, sizeof line, "h,%u,%g,%u\n", v[i].time, v[i].value, v[i].status);
      csv += line;
    }
    return csv;
  }

  std::unique_ptr<LibraryKey> key_;
};

TEST_F(HistoryTest, EachModeGivesWhatOneLibraryReadGives) {
  struct Case {
    std::string mode;
    int32_t start, end, interval;
  } cases[] = {
      {"raw", 0, 1000, 0},       {"raw", 101, 397, 0},   {"snap", 50, 500, 7},
      {"snap", 1, 420, 1},       {"snap", 104, 390, 10}, {"snap-raw", 1, 420, 2},
      {"snap-raw", 100, 400, 9},
  };
  // Each case runs vornctl and the library over the same range and interval and compares the CSV
  // exactly; an interval of 0 means no --interval argument is passed.
  for (const Case& c : cases) {
    std::vector<std::string> args{"history", "h",
                                  "--start", std::to_string(c.start),
                                  "--end",   std::to_string(c.end),
                                  "--mode",  c.mode,
                                  "--times", "seconds"};
    if (c.interval > 0) {
      args.push_back("--interval");
      args.push_back(std::to_string(c.interval));
    }
    Result r = Ctl(args);
    EXPECT_EQ(r.status, 0) << c.mode << ": " << r.err;
    EXPECT_EQ(r.out, Expected(c.mode, c.start, c.end, c.interval))
        << c.mode << " " << c.start << ".." << c.end;
  }
}

TEST_F(HistoryTest, RawHistoryIsOneRequestWrittenAsItArrives) {
  // Three values a second over a long range, sent in many small packets.
  std::vector<NumericValue> values;
  // 20000 seconds with three values each give 60000 values; the three values at one time differ by
  // 0.5 and have status 0, 1 and 2.
  for (uint32_t t = 1000; t < 21000; ++t) {
    for (uint16_t k = 0; k < 3; ++k) values.push_back({t, t + k * 0.5, k});
  }
  // Chunks of at most 60000 keep the count within uint16_t; here the whole set fits in one call.
  for (size_t first = 0; first < values.size(); first += 60000) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(60000, values.size() - first));
    ASSERT_EQ(SendSinglePoint(*key_, "dense", values.data() + first, n), VORN_OK);
  }
  NumericValue barrier;
  GetRTValue(*key_, "dense", &barrier);  // answered after the writes were taken
  // The server answers history in blocks of 100 records, so the 60000 values come back in 600
  // blocks, while the request counter must grow by exactly one.
  server_->store().Locked(
      [](vorn::dev::StoreData& d) { d.history_replies.numeric_block_records = 100; });
  const auto raw_requests = [&] {
    return server_->counters().by_command[static_cast<uint8_t>(vorn::Cmd::kGetHistRaw)];
  };
  const uint64_t before = raw_requests();
  Result r = Ctl({"history", "dense", "--start", "0", "--end", "30000", "--times", "seconds"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(raw_requests(), before + 1);
  std::string csv = "name,time,value,status\n";
  for (const NumericValue& v : values) {
    char line[100];
    std::snprintf(line, sizeof line, "dense,%u,%g,%u\n", v.time, v.value, v.status);
    csv += line;
  }
  // Sizes are compared first, so a mismatch is reported without printing the whole output.
  EXPECT_EQ(r.out.size(), csv.size());
  EXPECT_TRUE(r.out == csv);  // 60,000 lines: not printed
}

TEST_F(HistoryTest, AnUnknownPointFailsAndAnEmptyRangeDoesNot) {
  LibraryKey key(server_->port());
  StringValue text{5, "on", 0};
  ASSERT_EQ(SendSingleStringPoint(key, "text", &text, 1), VORN_OK);
  GetStringRTValue(key, "text", &text);  // answered after the write was taken
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } unknown[] = {
      {{"history", "nowhere", "--start", "0", "--end", "10"}, "no such point nowhere"},
      {{"history", "nowhere", "--start", "0", "--end", "10", "--mode", "snap", "--interval", "5"},
       "no such point nowhere"},
      {{"history", "nowhere", "--start", "0", "--end", "10", "--mode", "stat", "--interval", "5"},
       "no such point nowhere"},
      {{"history", "nowhere", "--start", "0", "--end", "10", "--kind", "string"},
       "no such point nowhere"},
      // A numeric point read as an image point.
      {{"history", "h", "--start", "0", "--end", "10", "--kind", "image"}, "no such point h"},
      {{"read", "h", "nowhere", "text"}, "read of h, nowhere, text"},
      {{"read", "h", "nowhere", "text"}, "no such point nowhere, text"},
  };
  // Every failing command exits with 1 and writes nothing to standard output, not even the CSV
  // header.
  for (const Case& c : unknown) {
    Result r = Ctl(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "") << "a failed command writes no header";
  }
  // Known points, nothing in the range: the header alone.
  EXPECT_EQ(Ctl({"history", "h", "--start", "500", "--end", "600"}).out,
            "name,time,value,status\n");
  Result r = Ctl({"history", "text", "--start", "6", "--end", "9", "--kind", "string"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name,time,value,status\n");
}

TEST_F(HistoryTest, DeleteRemovesARangeOfValues) {
  // Deleting 100 through 199 removes the 34 values from 100 to 199; the next values are at 202,
  // 205 and 208, with values 50.5, 51.25 and 52.
  EXPECT_EQ(Ctl({"delete", "h", "--start", "100", "--end", "199"}).status, 0);
  Result r = Ctl({"history", "h", "--start", "0", "--end", "210", "--times", "seconds"});
  EXPECT_EQ(r.out, "name,time,value,status\nh,202,50.5,1\nh,205,51.25,1\nh,208,52,1\n");
  r = Ctl({"delete", "nowhere", "--start", "0", "--end", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("no such point nowhere"));
  // An end before the start, or a negative start, is a usage error.
  EXPECT_EQ(Ctl({"delete", "h", "--start", "5", "--end", "4"}).status, 2);
  EXPECT_EQ(Ctl({"delete", "h", "--start", "-1", "--end", "4"}).status, 2);
}

TEST_F(HistoryTest, StatisticsAsCsvAndAsJsonLines) {
  // From before the first value: the first intervals take the first value.
  std::vector<StatisticsValue> v(100);
  uint32_t count = 0;
  // 50 to 409 in steps of 30 spans 360 seconds, which makes 12 intervals.
  ASSERT_EQ(GetHistStat(*key_, "h", 50, 409, 30, v.data(), 100, &count), VORN_OK);
  ASSERT_EQ(count, 12u);
  std::string csv =
      "name,max_time,max_value,max_status,min_time,min_value,min_status,avg_time,avg_value,"
      "avg_status\n";
  for (uint32_t i = 0; i < count; ++i) {
    char line[200];
    std::snprintf(line, sizeof line, "h,%u,%g,%u,%u,%g,%u,%u,%g,%u\n", v[i].maximum.time,
                  v[i].maximum.value, v[i].maximum.status, v[i].minimum.time, v[i].minimum.value,
                  v[i].minimum.status, v[i].average.time, v[i].average.value, v[i].average.status);
    csv += line;
  }
  Result r = Ctl({"history", "h", "--start", "50", "--end", "409", "--mode", "stat", "--interval",
                  "30", "--times", "seconds"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, csv);
  // 100 to 129 covers the ten values at 100 through 127, so the maximum is 31.75 at 127
  // (00:02:07), the minimum is 25 at 100 (00:01:40), and the average is (25 + 31.75) / 2 = 28.375.
  r = Ctl({"history", "h", "--start", "100", "--end", "129", "--mode", "stat", "--interval", "30",
           "--format", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"name\":\"h\",\"max_time\":\"1970-01-01T00:02:07Z\",\"max_value\":31.75,"
            "\"max_status\":1,\"min_time\":\"1970-01-01T00:01:40Z\",\"min_value\":25.0,"
            "\"min_status\":1,\"avg_time\":\"1970-01-01T00:01:40Z\",\"avg_value\":"
            "28.375,\"avg_status\":3}\n");
}

TEST_F(VornctlTest, TimesTakeAZoneOrAnOffsetFromUtc) {
  // Each form names 2026-01-01T00:00:00Z.
  const char* forms[] = {"1767225600",
                         "2026-01-01",
                         "2026-01-01T00:00Z",
                         "2026-01-01T00:00:00+00:00",
                         "2026-01-01 02:00:00+02:00",
                         "2025-12-31T19:00:00-0500",
                         "2026-01-01T01:00:00+01"};
  // Each form is written, read back as 1767225600 and then deleted by a range from the form to
  // itself, so the next form starts with nothing stored; the +02:00 and -0500 forms both shift to
  // midnight UTC.
  for (const char* form : forms) {
    ASSERT_EQ(Ctl({"write", "o", "1", "--time", form}).status, 0) << form;
    Result r = Ctl({"read", "o", "--times", "seconds"});
    EXPECT_EQ(r.out, "name,time,value,status\no,1767225600,1,0\n") << form;
    EXPECT_EQ(Ctl({"delete", "o", "--start", form, "--end", form}).status, 0) << form;
  }
  // A bad start time is a usage error, and its message lists the forms that are accepted.
  Result r = Ctl({"history", "o", "--start", "yesterday", "--end", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("bad start time \"yesterday\" (give seconds since 1970 UTC, or "
                               "YYYY-MM-DD[THH:MM[:SS]] with an optional zone (Z, +02:00, -0530)"));
}

TEST_F(HistoryTest, RangeAndModeErrorsAreUsageErrors) {
  // The cases are an end before the start, a start that is no time, an end past
  // 2038-01-19T03:14:07Z (the last second a signed 32-bit count holds), snap without an interval,
  // an unknown mode, an interval with the default raw mode, and statistics of a string point.
  const std::vector<std::vector<std::string>> cases = {
      {"history", "h", "--start", "5", "--end", "4"},
      {"history", "h", "--start", "x", "--end", "4"},
      {"history", "h", "--start", "1", "--end", "2038-01-20"},
      {"history", "h", "--start", "1", "--end", "4", "--mode", "snap"},
      {"history", "h", "--start", "1", "--end", "4", "--mode", "fast"},
      {"history", "h", "--start", "1", "--end", "4", "--interval", "5"},
      {"history", "h", "--start", "1", "--end", "4", "--mode", "stat", "--interval", "2", "--kind",
       "string"},
  };
  // The failure message names args[3] and args[5], the start and end values.
  for (const auto& args : cases) EXPECT_EQ(Ctl(args).status, 2) << args[3] << " " << args[5];
}

TEST_F(VornctlTest, PointsCreateInfoListDelete) {
  EXPECT_EQ(
      Ctl({"points", "create", "p1", "--description", "first", "--unit", "bar", "--text1", "svc"})
          .status,
      0);
  // Creating p1 again with --kind string makes a separate string point of the same name, and that
  // point outlives the deletion of the numeric p1 below.
  EXPECT_EQ(Ctl({"points", "create", "p2"}).status, 0);
  EXPECT_EQ(Ctl({"points", "create", "p1", "--kind", "string"}).status, 0);
  Result r = Ctl({"points", "info", "p1", "--format", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\"name\":\"p1\",\"description\":\"first\",\"unit\":\"bar\","
                               "\"text1\":\"svc\""));
  r = Ctl({"points", "list", "p"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\np1,first,bar,svc,"));
  EXPECT_THAT(r.out, HasSubstr("\np2,,,"));
  // Deleting removes the numeric p1, so its info then fails with the text for result -21, while
  // the string p1 is still listed.
  EXPECT_EQ(Ctl({"points", "delete", "p1", "--text1", "svc"}).status, 0);
  r = Ctl({"points", "info", "p1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr(VornResultText(-21)));
  r = Ctl({"points", "list", "--kind", "string"});
  EXPECT_THAT(r.out, HasSubstr("\np1,"));
}

TEST_F(VornctlTest, UsersAndServicesLists) {
  LibraryKey key(server_->port());
  UserInfo user{};
  std::strcpy(user.name, "ann");
  std::strcpy(user.text1, "ops");
  IdentityInfo identity{};
  std::strcpy(identity.name, "Operators");
  // The user and the service are created through the library and listed through vornctl; fields
  // left empty appear as empty CSV columns.
  ASSERT_EQ(CreateUser(key, user, identity), VORN_OK);
  ServiceInfo service{};
  std::strcpy(service.name, "svc");
  std::strcpy(service.description, "the service");
  ASSERT_EQ(CreateServ(key, service), VORN_OK);

  Result r = Ctl({"users", "list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nann,Operators,ops,,\n"));
  r = Ctl({"services", "list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nsvc,the service,,0,0\n"));
}

TEST_F(VornctlTest, LoginTakesThePasswordFromTheEnvironmentOrAFile) {
  vorn::dev::Options options;
  options.access = vorn::dev::AccessMode::kLogin;
  options.users = {{"ann", "s3cret"}};
  Start(options);
  TempDir dir;
  WriteFile(dir.File("good"), "s3cret\n");
  WriteFile(dir.File("bad"), "guess\n");

  // The user comes from --user or VORN_USER and the password from VORN_PASSWORD or a file; each of
  // the three combinations logs in.
  EXPECT_EQ(Ctl({"ping", "--user", "ann"}, "", {{"VORN_PASSWORD", "s3cret"}}).status, 0);
  EXPECT_EQ(Ctl({"ping"}, "", {{"VORN_USER", "ann"}, {"VORN_PASSWORD", "s3cret"}}).status, 0);
  EXPECT_EQ(Ctl({"ping", "--user", "ann", "--password-file", dir.File("good")}).status, 0);
  // The option given on the command line beats the environment.
  EXPECT_EQ(Ctl({"ping", "--user", "ann", "--password-file", dir.File("good")}, "",
                {{"VORN_PASSWORD", "guess"}})
                .status,
            0);
  // A wrong file with the right VORN_PASSWORD is refused, because only the file is used when both
  // are given.
  Result r = Ctl({"ping", "--user", "ann", "--password-file", dir.File("bad")}, "",
                 {{"VORN_PASSWORD", "s3cret"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("logging in as ann on 127.0.0.1:" + port_));
  EXPECT_THAT(r.err, HasSubstr("login refused: unknown user or wrong password"));
  // No password anywhere and no terminal to ask on.
  r = Ctl({"ping", "--user", "ann"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("VORN_PASSWORD"));
  // Without a login the server refuses the request.
  EXPECT_EQ(Ctl({"ping"}).status, 1);
}

TEST(VornctlUsageTest, ExitCodesAndHelp) {
  // Exit 2 covers usage errors: no subcommand, an unknown one, no port, a port above 65535 and an
  // unknown format.
  EXPECT_EQ(Vornctl({}).status, 2);
  EXPECT_EQ(Vornctl({"frobnicate"}).status, 2);
  EXPECT_EQ(Vornctl({"ping"}).status, 2);  // no port anywhere
  EXPECT_EQ(Vornctl({"--port", "70000", "ping"}).status, 2);
  EXPECT_EQ(Vornctl({"--format", "xml", "ping"}).status, 2);
  // A port nothing listens on gives exit 1, a connection failure, with the library's result text
  // and a reason.
  const std::string unused = std::to_string(vorn::testing::UnusedPort());
  Result r = Vornctl({"--port", unused, "ping"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("connecting to 127.0.0.1:" + unused + ": " +
                               VornResultText(VORN_E_NO_CONNECTION)));
  EXPECT_THAT(r.err, HasSubstr("refused (nothing listens on that port)"));
  // Usage errors read alike: what was wrong and what to do.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } usage[] = {
      {{"--password", "x", "ping"}, "a password is never taken from an argument"},
      {{"--port", "1", "read", "--kind", "vector", "p"},
       "--kind: must be numeric, string or image"},
      {{"--port", "1", "write", "--kind", "image", "p", "1"}, "--kind: must be numeric or string"},
      {{"--port", "1", "--format", "xml", "ping"}, "--format: must be csv or json"},
      {{"--port", "1", "history", "p", "--start", "0", "--end", "1", "--mode", "fast"},
       "--mode: must be raw, snap, snap-raw or stat"},
  };
  // Every usage message begins with the program name.
  for (const Case& c : usage) {
    r = Vornctl(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_THAT(r.err, HasSubstr("vornctl: " + c.message));
  }

  // Help at the top level and for every subcommand goes to standard output with exit 0.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--help"},
           {"ping", "--help"},
           {"write", "--help"},
           {"read", "--help"},
           {"history", "--help"},
           {"delete", "--help"},
           {"points", "--help"},
           {"points", "list", "--help"},
           {"points", "create", "--help"},
           {"points", "delete", "--help"},
           {"points", "info", "--help"},
           {"users", "list", "--help"},
           {"services", "list", "--help"},
           {"cache", "--help"},
       }) {
    r = Vornctl(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_THAT(r.out, HasSubstr("Usage")) << args[0];
  }
  r = Vornctl({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr(VornVersion()));
}

// The body is body_size zero bytes, and the length field counts header and body; Packet(0) is a
// header alone, 12 bytes according to the listings below.
std::string Packet(uint16_t body_size) {
  std::string bytes(vorn::kHeaderSize + body_size, '\0');
  vorn::PacketHeader h;
  h.command = 0x37;
  h.length = static_cast<uint16_t>(vorn::kHeaderSize + body_size);
  vorn::EncodeHeader(h, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// A cache file as the library writes it: private to the user.
void WriteCacheFile(const std::string& path, const std::string& bytes) {
  WriteFile(path, bytes);
#ifndef _WIN32
  // Mode 0600 matches what the library writes; 3.cache below is changed to 0644 so that it fails
  // the check.
  chmod(path.c_str(), 0600);
#endif
}

TEST(VornctlCacheTest, ListsInReplayOrderAndFlagsBrokenFiles) {
  TempDir dir;
  // With the 12-byte header, 10.cache holds 16 + 12 = 28 bytes in two packets, 9.cache holds 32
  // bytes in one, and -1.cache holds one whole 15-byte packet plus the first 15 bytes of a 20-byte
  // one.
  WriteCacheFile(dir.File("10.cache"), Packet(4) + Packet(0));
  WriteCacheFile(dir.File("9.cache"), Packet(20));
  WriteCacheFile(dir.File("-1.cache"), Packet(3) + Packet(8).substr(0, 15));  // torn at the end
  WriteCacheFile(dir.File("notes.txt"), "not a cache file");
  WriteCacheFile(dir.File("+3.cache"), Packet(0));  // not a name the library writes

  Result r = Vornctl({"cache", dir.path()});
  EXPECT_EQ(r.status, 1);
  // Files are ordered by their number read as an unsigned 32-bit value, so -1 comes last as
  // 4294967295; notes.txt and +3.cache are not listed at all.
  EXPECT_EQ(r.out,
            "file,number,bytes,packets,check\n"
            "9.cache,9,32,1,ok\n"
            "10.cache,10,28,2,ok\n"
            "-1.cache,4294967295,30,1,ends inside a packet body\n");
  EXPECT_THAT(r.err, HasSubstr("1 cache file(s) fail the check"));

  // With the torn file gone every file passes and the exit is 0; a missing directory is a usage
  // error.
  std::remove(dir.File("-1.cache").c_str());
  EXPECT_EQ(Vornctl({"cache", dir.path()}).status, 0);
  EXPECT_EQ(Vornctl({"cache", dir.File("missing")}).status, 2);
}

#ifndef _WIN32
// vornctl takes a cache directory and its files as the library does: links
// are not followed (a link named like a cache file is not read, whatever it
// points at), and files of another user, files others may read or write and
// files with a second name are listed with the reason the library leaves
// them out, unread.
TEST(VornctlCacheTest, AppliesTheLibrarysOwnerModeAndLinkRules) {
  TempDir dir;
  TempDir elsewhere;
  WriteCacheFile(elsewhere.File("secret"), Packet(0));
  WriteCacheFile(dir.File("1.cache"), Packet(0));
  // 2.cache is a link, 3.cache is readable by others, 4.cache gets a second name in the other
  // directory, and 5.cache is a FIFO; each breaks a different rule.
  ASSERT_EQ(symlink(elsewhere.File("secret").c_str(), dir.File("2.cache").c_str()), 0);
  WriteCacheFile(dir.File("3.cache"), Packet(0));
  chmod(dir.File("3.cache").c_str(), 0644);
  WriteCacheFile(dir.File("4.cache"), Packet(0));
  ASSERT_EQ(link(dir.File("4.cache").c_str(), elsewhere.File("second").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("5.cache").c_str(), 0600), 0);
  // Only root may give a file to another owner, so 6.cache, owned afterwards by id 65534, and its
  // line exist only when the test runs as root.
  const bool root = geteuid() == 0;
  if (root) {
    WriteCacheFile(dir.File("6.cache"), Packet(0));
    ASSERT_EQ(chown(dir.File("6.cache").c_str(), 65534, 65534), 0);
  }

  Result r = Vornctl({"cache", dir.path()});
  EXPECT_EQ(r.status, 1);
  std::string expected =
      "file,number,bytes,packets,check\n"
      "1.cache,1,12,1,ok\n"
      "2.cache,2,0,0,not replayed: not a regular file (a link is not followed)\n"
      "3.cache,3,12,0,set aside: group or others may read or write it\n"
      "4.cache,4,12,0,set aside: it has another name (a hard link)\n"
      "5.cache,5,0,0,not replayed: not a regular file (a link is not followed)\n";
  if (root) expected += "6.cache,6,12,0,not replayed: owned by another user\n";
  EXPECT_EQ(r.out, expected);
  // The count is 4 failing files, or 5 when the test runs as root.
  EXPECT_THAT(r.err, HasSubstr(std::to_string(root ? 5 : 4) + " cache file(s) fail the check"));

  // The directory itself: not through a link, not one others may change.
  ASSERT_EQ(symlink(dir.path().c_str(), elsewhere.File("link").c_str()), 0);
  // The directory reached through a link is refused with and without a trailing slash; a trailing
  // slash makes path lookup follow the link.
  for (const std::string& link : {elsewhere.File("link"), elsewhere.File("link") + "/"}) {
    r = Vornctl({"cache", link});
    EXPECT_EQ(r.status, 2) << link;
    EXPECT_THAT(r.err, HasSubstr("a link is not followed")) << link;
  }
  // A directory others may write fails the whole run with exit 1 and lists nothing.
  chmod(dir.path().c_str(), 0777);
  r = Vornctl({"cache", dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("may be changed by other users"));
  EXPECT_EQ(r.out, "");
}
#endif

// Input quoted in a message is cut to a few dozen bytes and its control
// characters are shown escaped, wherever it came from.
TEST_F(VornctlTest, MessagesShowInputEscapedAndCut) {
  // Printed raw, these escape sequences would clear the screen and set the window title.
  const std::string clear = "\x1b[2J\x1b]0;owned\x07";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } cases[] = {
      {{"write"},
       "a," + clear + std::string(10000, 't') + ",1\n",
       "line 1: bad time \"\\x1b[2J\\x1b]0;owned\\x07ttttt"},
      {{"write"}, "a,1," + clear + "\n", "bad number \"\\x1b[2J"},
      {{"write"}, "a,1,2," + clear + "\n", "bad status \"\\x1b[2J"},
      {{"write"}, std::string(300, 'n') + clear + ",1,2\n", "point name \"nnnn"},
      {{"history", "a", "--start", clear + "x", "--end", "1"}, "", "bad start time \"\\x1b[2J"},
      {{"--port", clear, "ping"}, "", "\\x1b[2J"},
      {{"cache", clear}, "", "no directory \"\\x1b[2J"},
  };
  // Each case must fail as a usage error and quote its input with \x1b written out as text; the
  // message must stay under 300 bytes even though the first input holds 10000 more bytes.
  for (const Case& c : cases) {
    Result r = Ctl(c.args, c.input);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(HasRawControl(r.err)) << r.err;
    EXPECT_LT(r.err.size(), 300u) << r.err;
  }
}

TEST_F(VornctlTest, InputLinesHaveABound) {
  Result r = Ctl({"write"}, "a,1,2\n" + std::string(70000, 'n') + ",1,2\nb,1,2\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("line 2: longer than 65536 bytes"));
  // A line at the bound is taken (and refused for what it says, not its size).
  r = Ctl({"write"}, "a,1," + std::string(65532, '1') + "\n");
  // The line is 4 + 65532 = 65536 bytes before its line end, exactly the bound.
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("longer than")));
}

#ifndef _WIN32
// Pseudo-terminals, FIFOs, devices and file modes are POSIX matters: these
// cases run on Linux only (docs/windows.md).

// Runs vornctl with its standard output on a terminal (a pseudo-terminal);
// what the terminal received.
std::string VornctlOnTerminal(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env) {
  int master = -1;
  // forkpty makes the pseudo-terminal's other side the child's standard input, output and error;
  // the parent reads the master until read returns 0 or fails, which happens once the child's side
  // is closed.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // These settings are added to the inherited environment, in the child only.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(VORNCTL_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORNCTL_PATH, argv.data());
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
  close(master);
  int wstatus = 0;
  // The child is reaped, but its exit status is not reported.
  waitpid(pid, &wstatus, 0);
  return seen;
}

// Point names from the server are shown on a terminal with their control
// characters escaped; written to a file they keep every byte.
TEST_F(VornctlTest, TextFromTheServerReachesATerminalEscapedAndAFileExactly) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"t\x1b]0;owned\x07", "t\\x1b]0;owned\\x07"},  // retitles the window
      {"c1\xc2\x9b"
       "2J",
       "c1\\xc2\\x9b2J"},  // C1 CSI as UTF-8
      {"raw\x9b"
       "2J",
       "raw\\x9b2J"},  // C1 CSI as one byte
      {"del\x7f", "del\\x7f"},
      {"ok\\x1b \xc3\xa4", "ok\\x1b \xc3\xa4"},  // text that only looks escaped, a letter
      {"rtl\xe2\x80\xae"
       "gpj.exe",
       "rtl\\u202egpj.exe"},  // shows what follows backwards
      {"iso\xe2\x81\xa7x", "iso\\u2067x"},
  };
  std::string input;
  std::vector<std::string> read_args{"read", "--times", "seconds"};
  // Every name is written at time 5 with value 1 in one CSV run, and all of them are read in one
  // command.
  for (const Case& c : cases) {
    input += c.name + ",5,1\n";
    read_args.push_back(c.name);
  }
  ASSERT_EQ(Ctl({"write"}, input).status, 0);

  Result file = Ctl(read_args);
  ASSERT_EQ(file.status, 0) << file.err;
  const std::string terminal = VornctlOnTerminal(read_args, {{"VORN_PORT", port_}});
  for (const Case& c : cases) {
    EXPECT_THAT(file.out, HasSubstr("\n" + c.name + ",5,1,0\n")) << c.shown;
    EXPECT_THAT(terminal, HasSubstr("\n" + c.shown + ",5,1,0")) << c.shown;
  }
  EXPECT_FALSE(HasRawControl(terminal)) << terminal;

  read_args.insert(read_args.end(), {"--format", "json"});
  const std::string json = VornctlOnTerminal(read_args, {{"VORN_PORT", port_}});
  EXPECT_THAT(json, HasSubstr("\"t\\u001b]0;owned\\u0007\""));
  EXPECT_THAT(json, HasSubstr("\"c1\\u009b2J\""));
  EXPECT_THAT(json, HasSubstr("\"del\\u007f\""));
  EXPECT_THAT(json, HasSubstr("\"rtl\\u202egpj.exe\""));
  EXPECT_FALSE(HasRawControl(json)) << json;
}

TEST_F(VornctlTest, PasswordFileIsARegularFileReadWithABound) {
  vorn::dev::Options options;
  options.access = vorn::dev::AccessMode::kLogin;
  options.users = {{"ann", "s3cret"}};
  Start(options);
  TempDir dir;
  // Only the first line is the password, and its CR LF ending is removed, so s3cret logs in.
  WriteFile(dir.File("private"), "s3cret\r\nsecond line\n");
  chmod(dir.File("private").c_str(), 0600);
  WriteFile(dir.File("shared"), "s3cret\n");
  chmod(dir.File("shared").c_str(), 0644);
  WriteFile(dir.File("long"), std::string(5000, 'p'));
  chmod(dir.File("long").c_str(), 0600);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  WriteFile(dir.File("empty"), "");

  Result r = Ctl({"ping", "--user", "ann", "--password-file", dir.File("private")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A file others may read still logs in, with a warning on standard error.
  r = Ctl({"ping", "--user", "ann", "--password-file", dir.File("shared")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: other users can read the password file"));

  struct Case {
    std::string path;
    std::string message;
  } refused[] = {
      {dir.File("fifo"), "is not a regular file"},  // no writer is waited for
      {"/dev/zero", "is not a regular file"},       // no endless read
      {dir.path(), "is not a regular file"},
      {dir.File("long"), "longer than 4096 bytes"},
      {dir.File("missing"), "cannot read a password from"},
      {dir.File("empty"), "cannot read a password from"},
  };
  // Each path is refused as a usage error: the FIFO, /dev/zero and the directory are not read at
  // all, and the long, missing and empty files give their own messages.
  for (const Case& c : refused) {
    r = Ctl({"ping", "--user", "ann", "--password-file", c.path});
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.path;
  }
}
#endif  // _WIN32

}  // namespace
