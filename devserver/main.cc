// vorn-devserver: runs the devserver until Ctrl-C (SIGINT) or SIGTERM.
//
//   vorn-devserver --port N [--port-file FILE] [--users FILE]
//                  [--access open|login] [--list-packet-records N]
//                  [--host 127.0.0.1]
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "devserver/dev_server.h"
#include "devserver/users_file.h"
#include "platform/system.h"

namespace {

constexpr char kUsage[] =
    "usage: vorn-devserver --port N [--port-file FILE] [--users FILE]\n"
    "                      [--access open|login] [--list-packet-records N]\n"
    "                      [--host 127.0.0.1]\n"
    "  --port N                 TCP port to listen on; 0 picks a free one\n"
    "  --port-file FILE         write the port in use to FILE once listening\n"
    "  --users FILE             accounts for Login, lines \"user password\"\n"
    "  --access open|login      open (default): no login needed;\n"
    "                           login: requests need a successful Login first\n"
    "  --list-packet-records N  records per packet in list answers (default 4)\n"
    "  --host ADDR              IPv4 address to listen on (default 127.0.0.1)\n";

struct Args {
  vorn::dev::Options options;
  bool have_port = false;
  std::string port_file;
  std::string users_file;
};

bool ParseNumber(const char* text, unsigned long min, unsigned long max, unsigned long* out) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, *out);
  return ec == std::errc() && p == end && p != text && *out >= min && *out <= max;
}

bool Fail(const std::string& message) {
  std::fprintf(stderr, "vorn-devserver: %s\n%s", message.c_str(), kUsage);
  return false;
}

bool ParseArgs(int argc, char** argv, Args* args) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) return Fail("missing value after " + opt);
    const char* value = argv[++i];
    unsigned long n = 0;
    if (opt == "--port") {
      if (!ParseNumber(value, 0, 65535, &n)) return Fail("bad port: " + std::string(value));
      args->options.port = static_cast<uint16_t>(n);
      args->have_port = true;
    } else if (opt == "--port-file") {
      args->port_file = value;
    } else if (opt == "--users") {
      args->users_file = value;
    } else if (opt == "--access") {
      std::string mode = value;
      if (mode == "open") {
        args->options.access = vorn::dev::AccessMode::kOpen;
      } else if (mode == "login") {
        args->options.access = vorn::dev::AccessMode::kLogin;
      } else {
        return Fail("--access takes open or login");
      }
    } else if (opt == "--list-packet-records") {
      if (!ParseNumber(value, 1, 65535, &n)) return Fail("bad record count: " + std::string(value));
      args->options.records_per_packet = n;
    } else if (opt == "--host") {
      args->options.host = value;
    } else {
      return Fail("unknown option " + opt);
    }
  }
  if (!args->have_port) return Fail("--port is required");
  return true;
}

// Written under a temporary name and renamed, so a reader polling for the
// file never sees half a number.
bool WritePortFile(const std::string& path, uint16_t port) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << port << "\n";
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, &args)) return 2;
  std::string error;
  if (!args.users_file.empty() &&
      !vorn::dev::LoadUsersFile(args.users_file, &args.options.users, &error)) {
    std::fprintf(stderr, "vorn-devserver: %s\n", error.c_str());
    return 2;
  }
  if (args.options.access == vorn::dev::AccessMode::kLogin && args.options.users.empty()) {
    std::fprintf(stderr, "vorn-devserver: warning: login required but no users given\n");
  }

  // Before the server's threads start, so only main takes the stop request.
  vorn::platform::PrepareForStopRequest();

  vorn::dev::DevServer server(args.options);
  if (!server.Start(&error)) {
    std::fprintf(stderr, "vorn-devserver: %s\n", error.c_str());
    return 1;
  }
  if (!args.port_file.empty() && !WritePortFile(args.port_file, server.port())) {
    std::fprintf(stderr, "vorn-devserver: cannot write %s\n", args.port_file.c_str());
    return 1;
  }
  std::printf("vorn-devserver listening on %s:%u\n", args.options.host.c_str(),
              static_cast<unsigned>(server.port()));
  std::fflush(stdout);

  vorn::platform::WaitForStopRequest();
  server.Stop();
  std::printf("vorn-devserver stopped\n");
  return 0;
}
