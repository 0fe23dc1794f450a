// The one list of command families: every family registers its handlers
// from RegisterAllHandlers, one line each.
#pragma once

#include "devserver/counters.h"
#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

// What a family's handlers may keep references to; it outlives the handlers.
struct HandlerContext {
  Store& store;
  Counters& counters;
};

void RegisterAllHandlers(HandlerTable& table, const HandlerContext& ctx);

}  // namespace vorn::dev
