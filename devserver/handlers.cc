/*
 * Fills the handler table by calling each family's register function in turn; only the session and
 * value families also get the counters. A family registered later replaces any handler an earlier
 * family set for the same code.
 */
#include "devserver/handlers.h"

#include "devserver/config_handlers.h"
#include "devserver/history_handlers.h"
#include "devserver/history_points_handlers.h"
#include "devserver/realtime_handlers.h"
#include "devserver/session_handlers.h"
#include "devserver/values_handlers.h"

namespace vorn::dev {

void RegisterAllHandlers(HandlerTable& table, const HandlerContext& ctx) {
  RegisterSessionHandlers(table, ctx.store, ctx.counters);
  RegisterValueHandlers(table, ctx.store, ctx.counters);
  RegisterHistoryHandlers(table, ctx.store);
  RegisterRealtimeHandlers(table, ctx.store);
  RegisterPointDefinitionHandlers(table, ctx.store);
  RegisterServiceHandlers(table, ctx.store);
  RegisterUserHandlers(table, ctx.store);
  RegisterInstanceHandlers(table, ctx.store);
  RegisterHistoryPointHandlers(table, ctx.store);
}

}  // namespace vorn::dev
