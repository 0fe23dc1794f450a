// The single-call history helpers and single-record writes of the global
// connection, all on the primary proxy alone.
#pragma once

#include <cstdint>

namespace vorn::global {

// GetHistValueAllList: the values of full names at one time (one history
// matrix read). A count of 0 returns 0 before anything else.
int GetHistValueAllList(uint32_t count, const char* const* names, const uint32_t* time,
                        double* values, uint16_t* statuses);
// HistUpdateInsertValues: value i is atof(values[i]) at times[i] with
// statuses[i]; one UpdatePointData of the resolved name.
int HistUpdateInsertValues(const char* name, uint16_t count, const uint32_t* times,
                           const uint16_t* statuses, const char* const* values);
// DelphiAddRec, DelphiAddImageRec: one streamed multi-point write of a
// server name (unchanged; refused when it does not fit its 200-byte field).
int DelphiAddRec(const char* name, uint32_t time, uint16_t status, double value);
int DelphiAddImageRec(const char* name, uint32_t time, uint16_t status, const uint8_t* data);

}  // namespace vorn::global
