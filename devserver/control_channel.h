// The devserver's control channel: a line protocol on a second TCP port,
// always on the loopback address 127.0.0.1 (whatever --host says), so that a
// test suite in any language can drive the test hooks of a running
// vorn-devserver. Every user of the machine can reach that port, so the first
// line a client sends must be "key <KEY>" with the channel's key (answered
// "ok"; anything else answers "error bad key" and closes the connection).
// After it, each line is one command of devserver/control_commands.h,
// answered by one line; "quit" answers "ok" and closes the connection. A line
// longer than kMaxLine bytes answers "error line too long" and closes the
// connection.
//
// The channel has the packet port's bounds: at most Options::max_connections
// clients at once, each served by its own thread (a full channel gives the
// slot of its quietest client to a new one), and a client that sends no
// whole line for Options::idle_timeout is closed. A client that has not
// given the key within kKeyWithin (or the idle timeout, if shorter) is
// closed however much it sends, so keyless clients cannot hold the slots.
//
// Stop() (also run by the destructor) closes the listening socket and every
// control connection, ends waits in progress and joins every thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "devserver/connection_threads.h"
#include "devserver/dev_server.h"
#include "platform/net.h"

namespace vorn::dev {

class ControlChannel {
 public:
  static constexpr size_t kMaxLine = 4096;
  static constexpr std::chrono::milliseconds kKeyWithin{5000};

  // Bytes of a key made by NewKey, as hex digits.
  static constexpr size_t kKeyDigits = 64;
  // Keys shorter than this are refused: the key is all that keeps other
  // users of the machine out.
  static constexpr size_t kMinKeyLength = 16;

  // A fresh random key, kKeyDigits hex digits.
  static std::string NewKey();

  // The server must outlive the channel. `key` has at least kMinKeyLength
  // printable characters without blanks (Start refuses another).
  ControlChannel(DevServer& server, std::string key);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). False, with a message
  // in *error, when that fails. A channel starts once.
  bool Start(uint16_t port, std::string* error);
  void Stop();
  uint16_t port() const { return threads_.port(); }

 private:
  using Connection = ConnectionThreads::Connection;

  void Serve(Connection& client);
  // True when `line` is "key " and the channel's key; the comparison takes
  // the same time wherever the first difference is.
  bool KeyMatches(const std::string& line) const;

  DevServer& server_;
  const std::string key_;
  // Last: its threads use the server, and it joins them first.
  ConnectionThreads threads_;
};

}  // namespace vorn::dev
