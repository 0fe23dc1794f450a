// String and image point definitions. The two kinds share one record layout
// apart from the width of the current value; their operations differ only in
// command codes and wire forms.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

int CreateStringPoint(Proxy& proxy, const StringPointInfo& point);
int UpdateStringPoint(Proxy& proxy, const StringPointInfo& point);
// Sends Name, Text1 and Text2 only.
int DeleteStringPoint(Proxy& proxy, const StringPointInfo& point);
int GetStringPointInfo(Proxy& proxy, const char* name, StringPointInfo* out);
// Sets the count to 0 but does not clear the array: entries beyond the count
// keep what the caller left there.
int GetStringPointIndexes(Proxy& proxy, const char* selection, PointIndexEntry* out,
                          uint32_t capacity, uint32_t* count);

int CreateImagePoint(Proxy& proxy, const ImagePointInfo& point);
int UpdateImagePoint(Proxy& proxy, const ImagePointInfo& point);
int DeleteImagePoint(Proxy& proxy, const ImagePointInfo& point);
int GetImagePointInfo(Proxy& proxy, const char* name, ImagePointInfo* out);
int GetImagePointIndexes(Proxy& proxy, const char* selection, PointIndexEntry* out,
                         uint32_t capacity, uint32_t* count);

}  // namespace vorn
