// The history query behind a cursor, run on the primary proxy into result
// arrays that grow with the records delivered, up to the cursor's capacity.
#pragma once

#include <cstdint>
#include <vector>

#include "VornProxyApi.h"
#include "global/cursors.h"

namespace vorn::global {

struct CursorQuery {
  CursorKind kind;
  uint32_t mode;
  const char* name;  // the server name
  int32_t start;
  int32_t end;
  int32_t interval;
  uint32_t capacity;  // in records, at least 1
};

// Modes 0 and 2 fill `values`, modes 1, 3 and 4 `statistics`.
struct NumericResult {
  std::vector<NumericValue> values;
  std::vector<StatisticsValue> statistics;
};

// The query's result code; records that fit the capacity are kept.
int RunNumericQuery(const CursorQuery& query, NumericResult* out);
int RunImageQuery(const CursorQuery& query, std::vector<ImageValue>* out);

}  // namespace vorn::global
