// Real-time reads: GetRTValue, GetStringRTValue, GetImageRTValue and their
// list forms. Each name in a request is answered with its point's current
// value, one record per name in the order of the names (list answers split
// into packets of records_per_packet records). A point that has a definition
// but no value yet answers zeros; a name the server knows neither as a value
// point nor as a definition of that kind fails the whole request with
// kStatusNoSuchPoint.
#pragma once

#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

void RegisterRealtimeHandlers(HandlerTable& table, Store& store);

}  // namespace vorn::dev
