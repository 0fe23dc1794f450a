// Reads of current values through the global connection: by point index,
// by full name (resolved), by server name (unchanged), and from the value
// cache. Each reader's failure report is its own; see the public header.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn::global {

// Not in the value cache: the value ReadValByFullName reports.
inline constexpr double kNotCachedValue = -10013.0;
inline constexpr uint16_t kStatusWordNonZero = 0x1043;
inline constexpr uint16_t kStatusWordZeroOrFailed = 0x1003;

int ReadVal(uint32_t index, double* value, ValueReport* report);
int ReadOrginalVal(const char* name, double* value, uint32_t* time, uint16_t* status);
int ReadValByFullName(const char* name, double* value, ValueReport* report);
int VBAReadVal(const char* name, double* value);
int DelphiGetRTVal(const char* name, double* value, uint32_t* time, uint16_t* status);
int DelphiGetImageRTVal(const char* name, uint8_t* data, uint32_t* time, uint16_t* status);

// GetRTFull without its ignored arguments; every output may be null.
struct FullReadOutputs {
  double* value = nullptr;
  char* value_text = nullptr;
  uint32_t* time = nullptr;
  uint16_t* status = nullptr;
  char* description = nullptr;
  char* unit = nullptr;
};
int GetRTFull(const char* name, const FullReadOutputs& out);

int GetValueList(uint16_t count, const char* const* names, double* values);

}  // namespace vorn::global
