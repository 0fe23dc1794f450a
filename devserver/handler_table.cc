/*
 * Holds a fixed array of 256 handlers indexed by the command byte, so every code has a slot and a
 * lookup needs no search.
 */
#include "devserver/handler_table.h"

#include <utility>

namespace vorn::dev {

void HandlerTable::Register(Cmd command, Handler handler) {
  Register(static_cast<uint8_t>(command), std::move(handler));
}

void HandlerTable::Register(uint8_t code, Handler handler) { handlers_[code] = std::move(handler); }

const Handler* HandlerTable::Find(uint8_t code) const {
  const Handler& h = handlers_[code];
  return h ? &h : nullptr;
}

}  // namespace vorn::dev
