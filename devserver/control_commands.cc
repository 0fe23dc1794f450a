/*
 * Turns one control line into one reply line. Split cuts the line into words, RunControlCommand
 * looks up the first word in a static table of lambdas, and the chosen lambda checks the word
 * count and number ranges with Number before it calls one DevServer test hook. Every reply is
 * "ok", "ok ..." or "error ...". Wait is the only command that blocks: it polls the server's
 * counters in short slices so that the caller's stopping flag can end it. The table is built on
 * first use and is const afterwards.
 */
#include "devserver/control_commands.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vorn::dev {

namespace {

using Words = std::vector<std::string_view>;
using Command = std::function<std::string(DevServer&, const Words&, const std::atomic<bool>*)>;

constexpr char kOk[] = "ok";
constexpr int64_t kDefaultWaitMs = 10000;
// Upper bound for wait's TIMEOUT_MS and for the MS of stall-next and answer-delay-ms, so no hook
// is armed for longer than ten minutes.
constexpr int64_t kMaxWaitMs = 600000;
// A wait looks at the stopping flag this often, so that closing the channel
// never waits out a long timeout.
constexpr std::chrono::milliseconds kWaitSlice{100};

// Runs of spaces, tabs and carriage returns collapse, so no empty word is produced. For example, "
// wait  X 5\r" gives {"wait", "X", "5"}. A line of blanks gives no words, which the caller reports
// as an empty command.
Words Split(std::string_view line) {
  Words words;
  size_t i = 0;
  while (i < line.size()) {
    const size_t start = line.find_first_not_of(" \t\r", i);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    i = end;
  }
  return words;
}

// Accepts only a whole decimal text inside [min, max]. from_chars rejects a leading '+' and stops
// early at other characters, so "12x" leaves p short of the end and is refused. Overflow sets ec.
// "-5" parses, but the range check refuses it wherever min is 0.
bool Number(std::string_view text, int64_t min, int64_t max, int64_t* out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && p == text.data() + text.size() && !text.empty() && *out >= min &&
         *out <= max;
}

std::string Usage(const char* form) { return std::string("error usage: ") + form; }

// Follows NamedCounters order, for example "ok ConnectionsAccepted=3 ConnectionsOpen=1 ...".
std::string CountersLine(const DevServer& server) {
  std::string line = kOk;
  for (const auto& [name, value] : NamedCounters(server.counters())) {
    line += ' ' + name + '=' + std::to_string(value);
  }
  return line;
}

// w[1] is the counter name and w[2] the target. Both the value and the timeout are range-checked
// before anything waits.
std::string Wait(DevServer& server, const Words& w, const std::atomic<bool>* stopping) {
  int64_t target = 0;
  int64_t timeout_ms = kDefaultWaitMs;
  if (w.size() < 3 || w.size() > 4 || !Number(w[2], 0, INT64_MAX, &target) ||
      (w.size() == 4 && !Number(w[3], 0, kMaxWaitMs, &timeout_ms))) {
    return Usage("wait NAME VALUE [TIMEOUT_MS]");
  }
  const std::string name(w[1]);
  bool known = false;
  // The name is looked up again in each snapshot, so a Requests.<name> counter that first appears
  // during the wait is seen. Until it appears, the predicate stays false.
  auto reached = [&](const CounterSnapshot& c) {
    for (const auto& [n, value] : NamedCounters(c)) {
      if (n == name) return value >= static_cast<uint64_t>(target);
    }
    return false;
  };
  for (const auto& [n, value] : NamedCounters(server.counters())) known |= n == name;
  // A Requests.<name> counter appears with its first request; the fixed
  // names always exist.
  if (!known && name.rfind("Requests.", 0) != 0) return "error unknown counter " + name;
  // The deadline is fixed once, and each call waits min(left, 100 ms), never below zero. With a
  // timeout of 250 ms, the slices are 100, 100 and about 50 ms, then "error timeout". With 0, the
  // predicate is checked once and the wait times out at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (server.WaitForCounters(
            reached, std::max(std::chrono::milliseconds(0), std::min(left, kWaitSlice)))) {
      return kOk;
    }
    // The stopping flag is read only after a slice that did not reach the target, so a reached
    // target wins over stopping. A null flag is never read.
    if (stopping && stopping->load()) return "error stopping";
    if (left <= kWaitSlice) return "error timeout";
  }
}

// The keys are string literals, so their string_views stay valid for the life of the table.
// std::map keeps them sorted, which is the order help lists them in.
const std::map<std::string_view, Command>& Commands() {
  static const std::map<std::string_view, Command> commands = {
      {"ping", [](DevServer&, const Words& w,
                  const std::atomic<bool>*) { return w.size() == 1 ? kOk : Usage("ping"); }},
      {"drop-all",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         if (w.size() != 1) return Usage("drop-all");
         s.DropAllConnections();
         return std::string(kOk);
       }},
      {"drop-after",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         int64_t n = 0;
         // The range 0..UINT32_MAX makes the cast below exact.
         if (w.size() != 2 || !Number(w[1], 0, UINT32_MAX, &n)) return Usage("drop-after N");
         s.DropAfter(static_cast<uint32_t>(n));
         return std::string(kOk);
       }},
      {"stall-next",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         int64_t ms = 0;
         // "hold" is matched before any number is tried, so it never reaches Number.
         if (w.size() == 2 && w[1] == "hold") {
           s.StallNextUntilReleased();
         } else if (w.size() == 2 && Number(w[1], 0, kMaxWaitMs, &ms)) {
           s.StallNext(std::chrono::milliseconds(ms));
         } else {
           return Usage("stall-next MS|hold (MS at most 600000)");
         }
         return std::string(kOk);
       }},
      {"release-stall",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         if (w.size() != 1) return Usage("release-stall");
         s.ReleaseStall();
         return std::string(kOk);
       }},
      {"answer-next",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         int64_t status = 0;
         int64_t count = 1;
         // The range check makes STATUS fit int16_t exactly. COUNT defaults to 1, and 0 is
         // refused.
         if (w.size() < 2 || w.size() > 3 || !Number(w[1], INT16_MIN, INT16_MAX, &status) ||
             (w.size() == 3 && !Number(w[2], 1, UINT32_MAX, &count))) {
           return Usage("answer-next STATUS [COUNT]");
         }
         s.AnswerNextWith(static_cast<int16_t>(status), static_cast<uint32_t>(count));
         return std::string(kOk);
       }},
      {"cut-next-answer",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         int64_t n = 0;
         if (w.size() != 2 || !Number(w[1], 0, UINT32_MAX, &n)) {
           return Usage("cut-next-answer PACKETS");
         }
         s.CutNextAnswer(static_cast<size_t>(n));
         return std::string(kOk);
       }},
      {"clear-faults",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         if (w.size() != 1) return Usage("clear-faults");
         s.ClearFaults();
         return std::string(kOk);
       }},
      {"access",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         if (w.size() == 2 && w[1] == "open") {
           s.SetAccessMode(AccessMode::kOpen);
         } else if (w.size() == 2 && w[1] == "login") {
           s.SetAccessMode(AccessMode::kLogin);
         } else {
           return Usage("access open|login");
         }
         return std::string(kOk);
       }},
      {"list-packet-records",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         int64_t n = 0;
         // Zero records per packet is refused here. The constructor likewise turns a 0 from the
         // options into 1.
         if (w.size() != 2 || !Number(w[1], 1, 65535, &n)) return Usage("list-packet-records N");
         s.SetRecordsPerPacket(static_cast<size_t>(n));
         return std::string(kOk);
       }},
      {"answer-delay-ms",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         int64_t ms = 0;
         if (w.size() != 2 || !Number(w[1], 0, kMaxWaitMs, &ms)) {
           return Usage("answer-delay-ms MS (at most 600000)");
         }
         s.SetAnswerDelay(std::chrono::milliseconds(ms));
         return std::string(kOk);
       }},
      {"counters",
       [](DevServer& s, const Words& w, const std::atomic<bool>*) {
         return w.size() == 1 ? CountersLine(s) : Usage("counters");
       }},
      {"wait", Wait},
      {"help",
       [](DevServer&, const Words&, const std::atomic<bool>*) {
         std::string line = kOk;
         // The table is fully built by the time any lambda runs, so help can read it. help lists
         // itself among the names.
         for (const auto& [name, command] : Commands()) line += ' ' + std::string(name);
         // Answered by the channel itself, before the table.
         return line + " quit";
       }},
  };
  return commands;
}

}  // namespace

// The stopping flag may be null; only Wait reads it, and it checks for null first. Only the first
// word picks the command, and the handler sees every word, including the first.
std::string RunControlCommand(DevServer& server, std::string_view line,
                              const std::atomic<bool>* stopping) {
  const Words words = Split(line);
  if (words.empty()) return "error empty command";
  const auto& commands = Commands();
  auto it = commands.find(words[0]);
  if (it == commands.end()) return "error unknown command " + std::string(words[0]);
  return it->second(server, words, stopping);
}

}  // namespace vorn::dev
