// The value-write operations behind the value-write exports: numeric,
// string and image values, streamed and request/reply.
//
// Common rules:
//  - A count of 0 returns 0 at once, before any other test.
//  - Point names select the point written: a name that does not fit its
//    200-byte field with its NUL (a name argument, or the name field of any
//    record of a multi-point write) is refused with VORN_E_INVALID_ARGUMENT
//    before anything is sent or buffered. Null arrays are refused alike.
//  - String values that fill their 200-byte field without a NUL are cut to
//    199 characters. Image data always travel as the full 10,000 bytes.
//  - -1001 when the proxy is not started.
//  - The streamed writes return 0 once sent, or -1002/-1003 when their values
//    wait in the send buffer or a cache file for a later delivery.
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
