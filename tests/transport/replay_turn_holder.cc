// A process that takes a cache directory's replay turn and holds it until it
// is killed (cache_files_test.cc): the turn of a replayer that dies must go
// with its process, however it dies.
//
//   replay_turn_holder DIR
//
// prints "holding" once it has the turn, or "busy" when another holder has
// it, then waits.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  vorn::platform::DirectoryState state;
  const vorn::platform::Directory dir = vorn::platform::Directory::Open(argv[1], false, &state);
  if (!dir.is_open()) return 3;
  const vorn::platform::File turn = dir.TryLock();
  std::printf(turn.is_open() ? "holding\n" : "busy\n");
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
