#include "devserver/handlers.h"

#include "devserver/history_handlers.h"
#include "devserver/session_handlers.h"
#include "devserver/values_handlers.h"

namespace vorn::dev {

void RegisterAllHandlers(HandlerTable& table, const HandlerContext& ctx) {
  RegisterSessionHandlers(table, ctx.store, ctx.counters);
  RegisterValueHandlers(table, ctx.store);
  RegisterHistoryHandlers(table, ctx.store);
  // Command families register here, one line each, for example
  // RegisterValueHandlers(table, ctx.store);
}

}  // namespace vorn::dev
