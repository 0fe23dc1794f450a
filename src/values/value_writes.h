// The value-write operations behind the value-write exports: numeric,
// string and image values, streamed and request/reply.
//
// The rules common to every value write (count 0, name and array refusals,
// string cuts, what the streamed writes' results mean) are the public
// header's, above its value-write exports; they are not restated here.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

// Numeric values.
int SendSinglePoint(Proxy& proxy, const char* name, const NumericValue* values, uint32_t count);
int SendMultiPoint(Proxy& proxy, const MultiPointValue* records, uint32_t count);
int InitMultiPoint(Proxy& proxy, const MultiPointValue* records, uint32_t count);
// The caller's bytes, taken as ready-made packets and not examined. A length
// above the 1 MiB send buffer is refused with VORN_E_INVALID_ARGUMENT.
int SendData(Proxy& proxy, const uint8_t* data, uint32_t length);
// Request/reply: one packet of at most 1699 values at a time, each answered
// with a status. Stops at the first packet that fails and returns its result.
int UpdatePointData(Proxy& proxy, const char* name, const NumericValue* values, uint32_t count);
// Request/reply: deletes the point's history in [start, end] as the server
// sees it. A server status of -1004 does not end the answer early; it is
// returned once the answer has been read.
int DeletePointData(Proxy& proxy, const char* name, uint32_t start, uint32_t end);

// String values.
int SendMultiStringPoint(Proxy& proxy, const MultiStringPointValue* records, uint32_t count);
int SendSingleStringPoint(Proxy& proxy, const char* name, const StringValue* values,
                          uint32_t count);
int UpdateStringPointData(Proxy& proxy, const char* name, const StringValue* values,
                          uint32_t count);

// Image values.
int SendMultiImagePoint(Proxy& proxy, const MultiImagePointValue* records, uint32_t count);
int SendSingleImagePoint(Proxy& proxy, const char* name, const ImageValue* values, uint32_t count);
int UpdateImagePointData(Proxy& proxy, const char* name, const ImageValue* values, uint32_t count);

}  // namespace vorn
