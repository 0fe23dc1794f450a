// The history point lists: GetHistoryPoints, GetHistoryPointsEX,
// GetStringHistoryPoints, GetImageHistoryPoints (selected by a service and
// filter texts) and GetPointsUnderHistory, GetPointsUnderStringHistory,
// GetPointsUnderImageHistory (selected by a name prefix and two selectors).
//
// The devserver keeps history for every defined point, so the lists answer
// point definitions (with their current values):
//   - by service: the definitions whose Text1 is the service's name (every
//     definition when the name is empty) and whose name starts with the first
//     filter text; the other five filters are not used;
//   - by name: the definitions whose name starts with the text; the first
//     selector skips that many of them, the second limits how many are sent
//     (0: no limit).
// Definitions are listed in name order. GetHistoryPointsEX sends a point's
// extend data when it has some (presence flag 1), else the flag 0 alone.
#pragma once

#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

void RegisterHistoryPointHandlers(HandlerTable& table, Store& store);

}  // namespace vorn::dev
