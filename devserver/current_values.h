// The current values that the real-time reads and the point definitions
// answer with. The value-write commands keep them in the store's point maps;
// these functions are the only place the configuration and real-time
// handlers look at those maps. They run with the store locked.
#pragma once

#include <string>

#include "VornProxyApi.h"
#include "devserver/store.h"

namespace vorn::dev {

// True when the value store has a point of that name. *out receives its
// current value, zero when it has none yet or there is no such point.
bool CurrentNumeric(const StoreData& d, const std::string& name, NumericValue* out);
bool CurrentString(const StoreData& d, const std::string& name, StringValue* out);
bool CurrentImage(const StoreData& d, const std::string& name, ImageValue* out);

}  // namespace vorn::dev
