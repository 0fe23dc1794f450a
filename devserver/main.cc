// vorn-devserver: runs the devserver until Ctrl-C (SIGINT) or SIGTERM.
//
//   vorn-devserver --port N [--port-file FILE] [--users FILE]
//                  [--access open|login] [--list-packet-records N]
//                  [--host 127.0.0.1] [--seed FILE] [--history-blocks basic|plain]
//                  [--max-connections N] [--idle-timeout SECONDS] [--max-answer-bytes N]
//                  [--max-store-mb N] [--answer-delay-ms MS]
//                  [--control-port N] [--control-port-file FILE] [--control-key-file FILE]
//                  [--drop-after N] [--stall-next MS|hold]
//                  [--answer-next STATUS[,COUNT]] [--cut-next-answer PACKETS]
//
// Every option also takes the form --option=value.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/control_channel.h"
#include "devserver/control_commands.h"
#include "devserver/dev_server.h"
#include "devserver/seed_file.h"
#include "devserver/store_full_report.h"
#include "devserver/users_file.h"
#include "platform/private_files.h"
#include "platform/system.h"

namespace {

constexpr char kUsage[] =
    "usage: vorn-devserver --port N [options]\n"
    "  --port N                 TCP port to listen on; 0 picks a free one\n"
    "  --port-file FILE         write the port in use to FILE once listening\n"
    "  --users FILE             accounts for Login, lines \"user password\"\n"
    "  --access open|login      open (default): no login needed;\n"
    "                           login: requests need a successful Login first\n"
    "  --list-packet-records N  records per packet in list answers (default 4)\n"
    "  --host ADDR              IPv4 address to listen on (default 127.0.0.1)\n"
    "  --history-blocks basic|plain\n"
    "                           basic (default): history answers in compressed\n"
    "                           blocks (Basic Data; Snappy for strings, images);\n"
    "                           plain: in plain blocks\n"
    "  --max-connections N      connections served at once (default 256)\n"
    "  --idle-timeout SECONDS   close a connection silent this long (default 600; 0: never)\n"
    "  --max-answer-bytes N     bytes of one answer (default 67108864)\n"
    "  --max-store-mb N         MiB the stored values may take (default 256); value\n"
    "                           writes past it store nothing: UpdatePointData is\n"
    "                           answered -6, streamed writes (no answer) are dropped,\n"
    "                           counted (StreamedWritesRefused) and reported on\n"
    "                           standard error\n"
    "  --answer-delay-ms MS     hold every answer MS ms, as a slow link would (default 0)\n"
    "  --seed FILE              values to store before starting, CSV lines\n"
    "                           \"name,time,value[,status]\"\n"
    "  --control-port N         open the control channel on 127.0.0.1:N (0: a free port)\n"
    "  --control-port-file FILE write the control port to FILE once listening, and\n"
    "                           the channel's key to FILE.key (private to the user)\n"
    "  --control-key-file FILE  the control channel's key: the first line of FILE\n"
    "faults armed from the start (the control channel arms them later):\n"
    "  --drop-after N           serve N packets, then close the next one's connection\n"
    "  --stall-next MS|hold     hold the first request that expects an answer\n"
    "  --answer-next STATUS[,COUNT]  answer the first COUNT requests with STATUS\n"
    "  --cut-next-answer PACKETS     cut the first answer after PACKETS packets\n"
    "  --version                print the version and exit\n"
    "  --help                   print this text and exit\n"
    "Every option also takes the form --option=value.\n";

// Start options that arm a fault: each becomes the control command of the
// same name, its value's commas turned into blanks.
constexpr const char* kFaultOptions[] = {"drop-after", "stall-next", "answer-next",
                                         "cut-next-answer"};

struct Args {
  vorn::dev::Options options;
  bool have_port = false;
  std::string port_file;
  std::string users_file;
  bool compressed_history = true;
  std::string seed_file;
  bool control = false;
  uint16_t control_port = 0;
  std::string control_port_file;
  std::string control_key_file;
  std::vector<std::string> fault_commands;
};

bool ParseNumber(const char* text, uint64_t min, uint64_t max, uint64_t* out) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, *out);
  return ec == std::errc() && p == end && p != text && *out >= min && *out <= max;
}

// A usage error: what is wrong, and where the options are described (the
// whole text would bury the one line that matters).
bool Fail(const std::string& message) {
  std::fprintf(stderr, "vorn-devserver: %s\nRun vorn-devserver --help for the options.\n",
               message.c_str());
  return false;
}

bool IsFaultOption(const std::string& name) {
  for (const char* f : kFaultOptions) {
    if (name == f) return true;
  }
  return false;
}

// Whether `opt` is an option at all: the usage text lists every one at the
// start of a line ("  --port N"), so the two never disagree.
bool IsOption(const std::string& opt) {
  if (opt.rfind("--", 0) != 0) return false;
  const std::string listed = "\n  " + opt;
  for (size_t at = std::string_view(kUsage).find(listed); at != std::string_view::npos;
       at = std::string_view(kUsage).find(listed, at + 1)) {
    const char after = kUsage[at + listed.size()];
    if (after == ' ' || after == '\n') return true;
  }
  return false;
}

// Four decimal numbers 0..255 joined by dots: the only form --host takes (a
// name would need resolving, and the server listens on one address).
bool IsIPv4Address(const std::string& text) {
  int parts = 0;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find('.', i);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(i, end - i);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255) {
      return false;
    }
    ++parts;
    i = end + 1;
  }
  return parts == 4;
}

// One option with its value; false (after the message) when it is unknown
// or its value is bad.
bool TakeOption(const std::string& opt, const std::string& value, Args* args) {
  uint64_t n = 0;
  if (opt == "--port") {
    if (!ParseNumber(value.c_str(), 0, 65535, &n)) return Fail("bad port: " + value);
    args->options.port = static_cast<uint16_t>(n);
    args->have_port = true;
  } else if (opt == "--port-file") {
    args->port_file = value;
  } else if (opt == "--users") {
    args->users_file = value;
  } else if (opt == "--access") {
    if (value == "open") {
      args->options.access = vorn::dev::AccessMode::kOpen;
    } else if (value == "login") {
      args->options.access = vorn::dev::AccessMode::kLogin;
    } else {
      return Fail("--access takes open or login");
    }
  } else if (opt == "--list-packet-records") {
    if (!ParseNumber(value.c_str(), 1, 65535, &n)) return Fail("bad record count: " + value);
    args->options.records_per_packet = n;
  } else if (opt == "--host") {
    if (!IsIPv4Address(value)) {
      return Fail("--host takes an IPv4 address such as 127.0.0.1, not " + value);
    }
    args->options.host = value;
  } else if (opt == "--history-blocks") {
    if (value != "basic" && value != "plain") return Fail("--history-blocks takes basic or plain");
    args->compressed_history = value == "basic";
  } else if (opt == "--max-connections") {
    if (!ParseNumber(value.c_str(), 1, 1000000, &n)) return Fail("bad connection count: " + value);
    args->options.max_connections = n;
  } else if (opt == "--idle-timeout") {
    if (!ParseNumber(value.c_str(), 0, 86400 * 365, &n)) return Fail("bad idle timeout: " + value);
    args->options.idle_timeout = std::chrono::seconds(n);
  } else if (opt == "--max-answer-bytes") {
    if (!ParseNumber(value.c_str(), vorn::kMaxPacketSize, uint64_t{1} << 40, &n))
      return Fail("bad answer bound: " + value);
    args->options.max_answer_bytes = n;
  } else if (opt == "--max-store-mb") {
    if (!ParseNumber(value.c_str(), 1, uint64_t{1} << 24, &n))
      return Fail("bad store bound: " + value);
    args->options.max_store_bytes = n << 20;
  } else if (opt == "--answer-delay-ms") {
    if (!ParseNumber(value.c_str(), 0, 600000, &n)) return Fail("bad answer delay: " + value);
    args->options.answer_delay = std::chrono::milliseconds(n);
  } else if (opt == "--seed") {
    args->seed_file = value;
  } else if (opt == "--control-port") {
    if (!ParseNumber(value.c_str(), 0, 65535, &n)) return Fail("bad control port: " + value);
    args->control = true;
    args->control_port = static_cast<uint16_t>(n);
  } else if (opt == "--control-port-file") {
    args->control = true;
    args->control_port_file = value;
  } else if (opt == "--control-key-file") {
    args->control = true;
    args->control_key_file = value;
  } else if (opt.rfind("--", 0) == 0 && IsFaultOption(opt.substr(2))) {
    std::string command = opt.substr(2) + ' ' + value;
    for (char& c : command) c = c == ',' ? ' ' : c;
    args->fault_commands.push_back(command);
  } else {
    return Fail("unknown option " + opt);
  }
  return true;
}

bool ParseArgs(int argc, char** argv, Args* args) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (opt == "--version") {
      std::printf("vorn-devserver %d.%d.%d\n", VORN_PROXY_API_VERSION_MAJOR,
                  VORN_PROXY_API_VERSION_MINOR, VORN_PROXY_API_VERSION_PATCH);
      std::exit(0);
    }
    std::string value;
    const size_t eq = opt.rfind("--", 0) == 0 ? opt.find('=') : std::string::npos;
    // Not an option at all comes first: "missing value after --bogus" would
    // suggest it takes one.
    if (!IsOption(opt.substr(0, eq))) return Fail("unknown option " + opt.substr(0, eq));
    if (eq != std::string::npos) {
      value = opt.substr(eq + 1);
      opt.resize(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Fail("missing value after " + opt);
    }
    if (!TakeOption(opt, value, args)) return false;
  }
  if (!args->have_port) return Fail("--port is required");
  if (args->control && args->control_port_file.empty() && args->control_key_file.empty()) {
    return Fail(
        "the control channel needs --control-port-file (its key goes beside it) or "
        "--control-key-file");
  }
  return true;
}

// Written under a temporary name and renamed, so a reader polling for the
// file never sees half a number.
bool WritePortFile(const std::string& path, uint16_t port) {
  std::string error;
  if (vorn::platform::WriteFileAtomically(path, std::to_string(port) + "\n",
                                          vorn::platform::Readers::kEveryone, &error)) {
    return true;
  }
  std::fprintf(stderr, "vorn-devserver: cannot write %s\n", error.c_str());
  return false;
}

// A dotted IPv4 address in 127.0.0.0/8, which only this machine reaches.
bool IsLoopback(const std::string& host) { return host.rfind("127.", 0) == 0; }

// The control channel's key: the first line of --control-key-file, or a new
// random one written to the control port file's name with ".key" (private
// to the user; when another user's file holds that name, beside it under a
// random name, which *key_path tells). Empty, after the message, when
// neither works.
std::string ControlKey(const Args& args, std::string* key_path) {
  std::string error;
  if (!args.control_key_file.empty()) {
    vorn::platform::SmallFile file;
    if (!vorn::platform::ReadSmallFile(args.control_key_file, vorn::dev::ControlChannel::kMaxLine,
                                       &file, &error)) {
      std::fprintf(stderr, "vorn-devserver: control key: %s\n", error.c_str());
      return {};
    }
    if (!file.trusted) {
      std::fprintf(stderr, "vorn-devserver: control key: %s: %s\n", args.control_key_file.c_str(),
                   vorn::dev::kUntrusted);
      return {};
    }
    if (file.others_can_read) {
      std::fprintf(stderr, "vorn-devserver: warning: other users can read %s\n",
                   args.control_key_file.c_str());
    }
    std::string key = file.bytes.substr(0, file.bytes.find_first_of("\r\n"));
    std::fill(file.bytes.begin(), file.bytes.end(), '\0');
    return key;
  }
  std::string key = vorn::dev::ControlChannel::NewKey();
  const std::string path = args.control_port_file + ".key";
  if (!vorn::platform::WriteFileAtomically(path, key + "\n", vorn::platform::Readers::kOwner,
                                           &error, key_path)) {
    std::fprintf(stderr, "vorn-devserver: cannot write %s\n", error.c_str());
    return {};
  }
  return key;
}

// Users, seed values and start faults: everything that must be in place
// before the first client is accepted. Returns the exit status on failure,
// 0 when all is set.
int Prepare(Args& args, vorn::dev::DevServer& server) {
  std::string error;
  vorn::dev::SeedValues seed;
  if (!args.seed_file.empty() && !vorn::dev::LoadSeedFile(args.seed_file, &seed, &error)) {
    std::fprintf(stderr, "vorn-devserver: %s\n", error.c_str());
    return 2;
  }
  vorn::dev::ApplySeed(server.store(), seed);
  server.store().Locked(
      [&](vorn::dev::StoreData& d) { d.history_replies.compress = args.compressed_history; });
  for (const std::string& command : args.fault_commands) {
    const std::string reply = vorn::dev::RunControlCommand(server, command);
    if (reply.rfind("ok", 0) != 0) {
      Fail("--" + command + ": " + reply);
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, &args)) return 2;
  std::string error;
  bool users_readable = false;
  if (!args.users_file.empty() &&
      !vorn::dev::LoadUsersFile(args.users_file, &args.options.users, &error, &users_readable)) {
    std::fprintf(stderr, "vorn-devserver: %s\n", error.c_str());
    return 2;
  }
  if (users_readable) {
    std::fprintf(stderr, "vorn-devserver: warning: other users can read the passwords in %s\n",
                 args.users_file.c_str());
  }
  if (args.options.access == vorn::dev::AccessMode::kOpen && !IsLoopback(args.options.host)) {
    std::fprintf(stderr,
                 "vorn-devserver: warning: access open on %s: anyone who reaches it is served "
                 "without a login\n",
                 args.options.host.c_str());
  }
  if (args.options.access == vorn::dev::AccessMode::kLogin && args.options.users.empty()) {
    std::fprintf(stderr, "vorn-devserver: warning: login required but no users given\n");
  }

  // Before the server's threads start, so only main takes the stop request.
  vorn::platform::PrepareForStopRequest();

  vorn::dev::DevServer server(args.options);
  if (int status = Prepare(args, server); status != 0) return status;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "vorn-devserver: port %u: %s\n", static_cast<unsigned>(args.options.port),
                 error.c_str());
    return 1;
  }
  std::string key_path;
  const std::string key = args.control ? ControlKey(args, &key_path) : std::string();
  if (args.control && key.empty()) return 2;
  vorn::dev::ControlChannel control(server, key);
  if (args.control && !control.Start(args.control_port, &error)) {
    std::fprintf(stderr, "vorn-devserver: control port %u: %s\n",
                 static_cast<unsigned>(args.control_port), error.c_str());
    return 1;
  }
  if (!args.port_file.empty() && !WritePortFile(args.port_file, server.port())) return 1;
  if (!args.control_port_file.empty() && !WritePortFile(args.control_port_file, control.port())) {
    return 1;
  }
  std::printf("vorn-devserver listening on %s:%u\n", args.options.host.c_str(),
              static_cast<unsigned>(server.port()));
  if (args.control) {
    std::printf("vorn-devserver control on 127.0.0.1:%u\n", static_cast<unsigned>(control.port()));
    if (!key_path.empty()) std::printf("vorn-devserver control key in %s\n", key_path.c_str());
  }
  std::fflush(stdout);

  // Streamed writes past the store's bound have no answer: said here.
  vorn::dev::StoreFullReport store_full(server, stderr);
  vorn::platform::WaitForStopRequest();
  store_full.Stop();
  control.Stop();
  server.Stop();
  std::printf("vorn-devserver stopped\n");
  return 0;
}
