// The devserver's control commands: the test hooks of DevServer, reachable
// without C++ through the control channel (devserver/control_channel.h) and
// through vorn-devserver's start options. One command is one line of words
// separated by blanks; its reply is one line, "ok", "ok <text>" or
// "error <text>":
//
//   ping                          ok
//   drop-all                      closes every open client connection now
//   drop-after N                  the next N packets are served; the one after
//                                 them is not handled and its connection closes
//   stall-next MS|hold            the next request that expects an answer waits
//                                 MS milliseconds, or until release-stall
//   release-stall                 ends every stall
//   answer-next STATUS [COUNT]    the next COUNT (default 1) requests that expect
//                                 an answer get one empty packet with STATUS
//                                 (-32768 to 32767) and are not handled
//   cut-next-answer PACKETS       the next answer stops after PACKETS packets
//                                 and its connection closes
//   clear-faults                  disarms every pending fault, releases stalls
//   access open|login             the access mode from now on
//   list-packet-records N         records per packet in list answers (1-65535)
//   answer-delay-ms MS            every answer to a request arriving from now on
//                                 leaves MS ms after it (0-600000; 0: at once)
//   counters                      ok Name=value ... (the PerformanceCheck names)
//   wait NAME VALUE [TIMEOUT_MS]  waits until counter NAME reaches VALUE;
//                                 "error timeout" after TIMEOUT_MS (default
//                                 10000, at most 600000)
//   help                          ok and the command names
//
// Faults are server-wide: the next packet on any connection takes them.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "devserver/dev_server.h"

namespace vorn::dev {

// Runs one command line (without its newline) and returns the reply line
// (without its newline). A wait ends early with "error stopping" once
// *stopping becomes true.
std::string RunControlCommand(DevServer& server, std::string_view line,
                              const std::atomic<bool>* stopping = nullptr);

}  // namespace vorn::dev
