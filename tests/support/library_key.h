// A communication key of the library for a test: made on construction,
// connected to a loopback port when one is given, disposed of at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn::testing {

class LibraryKey {
 public:
  // A key that is registered but never connected (its proxy is not started).
  LibraryKey() { EXPECT_EQ(InitCommunicationKey(&key_, 0, "", 0), VORN_OK); }
  // A key connected to 127.0.0.1:port.
  explicit LibraryKey(uint16_t port) : LibraryKey() {
    EXPECT_EQ(ConnectToServer(key_, "127.0.0.1", port), VORN_OK);
  }
  ~LibraryKey() { DisposeKey(key_); }
  LibraryKey(const LibraryKey&) = delete;
  LibraryKey& operator=(const LibraryKey&) = delete;

  uint32_t key() const { return key_; }
  operator uint32_t() const { return key_; }  // NOLINT: reads like the key it holds

 private:
  uint32_t key_ = 0;
};

}  // namespace vorn::testing
