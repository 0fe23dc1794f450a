/*
 * Maps a command code to its name by expanding the command table into switch cases.
 */
#include "transport/packet.h"

namespace vorn {

const char* CommandName(uint8_t code) {
  switch (code) {
#define VORN_CMD_NAME(c, name) \
  case c:                      \
    return #name;
    VORN_COMMANDS(VORN_CMD_NAME)
#undef VORN_CMD_NAME
    default:
      // Codes missing from the table, such as 0x6C, give nullptr.
      return nullptr;
  }
}

}  // namespace vorn
