/*
 * Compiled as strict C99 (-std=c99 -pedantic-errors): any C++-ism in the
 * public header breaks this build. At run time it checks every record's size
 * and the offsets hosts rely on most, so a packing mistake shows up even on a
 * compiler that ignored the header's own compile-time checks.
 */
#include <stddef.h>
#include <stdio.h>

#include "VornProxyApi.h"

static int failures = 0;

static void check(const char* what, size_t actual, size_t expected) {
  if (actual != expected) {
    fprintf(stderr, "%s is %lu, expected %lu\n", what, (unsigned long)actual,
            (unsigned long)expected);
    ++failures;
  }
}

#define SIZE(T, n) check("sizeof(" #T ")", sizeof(T), n)
#define OFFSET(T, f, n) check("offsetof(" #T ", " #f ")", offsetof(T, f), n)

int main(void) {
  /* Values */
  SIZE(NumericValue, 14);
  OFFSET(NumericValue, value, 4);
  OFFSET(NumericValue, status, 12);
  SIZE(MultiPointValue, 214);
  OFFSET(MultiPointValue, value, 200);
  SIZE(StringValue, 206);
  OFFSET(StringValue, status, 204);
  SIZE(MultiStringPointValue, 406);
  OFFSET(MultiStringPointValue, value.status, 404);
  SIZE(ImageValue, 10006);
  OFFSET(ImageValue, status, 10004);
  SIZE(MultiImagePointValue, 10206);
  OFFSET(MultiImagePointValue, value.status, 10204);
  SIZE(StatisticsValue, 42);
  OFFSET(StatisticsValue, minimum, 14);
  OFFSET(StatisticsValue, average, 28);
  SIZE(PerformanceInfo, 204);
  OFFSET(PerformanceInfo, value, 200);

  /* Point definitions */
  SIZE(PointInfo, 1284);
  OFFSET(PointInfo, setting2, 402);
  OFFSET(PointInfo, unit, 416);
  OFFSET(PointInfo, number, 1266);
  OFFSET(PointInfo, value, 1270);
  OFFSET(PointInfo, status, 1282);
  SIZE(PointIndexEntry, 68);
  OFFSET(PointIndexEntry, index, 64);
  SIZE(StringPointInfo, 1464);
  OFFSET(StringPointInfo, value, 1258);
  OFFSET(StringPointInfo, status, 1462);
  SIZE(ImagePointInfo, 11264);
  OFFSET(ImagePointInfo, value, 1258);
  OFFSET(ImagePointInfo, status, 11262);

  /* Services, types, users, identities, permissions */
  SIZE(ServiceInfo, 456);
  OFFSET(ServiceInfo, setting1, 450);
  OFFSET(ServiceInfo, setting2, 452);
  SIZE(TypeInfo, 204);
  SIZE(UserInfo, 800);
  SIZE(IdentityInfo, 400);
  SIZE(PermissionInfo, 400);

  /* Instances and extend data */
  SIZE(InstanceInfo, 808);
  OFFSET(InstanceInfo, text1, 208);
  SIZE(InstanceDesc, 800);
  SIZE(PointExtendPair, 12);
  SIZE(PointExtendData, 2084);
  OFFSET(PointExtendData, text1, 72);
  OFFSET(PointExtendData, extra1, 2072);
  SIZE(PointExtendBackUpData, 2088);
  OFFSET(PointExtendBackUpData, data, 4);
  SIZE(HistoryPointInfoEx, 3368);
  OFFSET(HistoryPointInfoEx, extend, 1284);

  /* Global connection */
  SIZE(ValueReport, 104);
  OFFSET(ValueReport, status_word, 2);
  OFFSET(ValueReport, time, 4);
  OFFSET(ValueReport, value_text, 40);

  /* A record array must be usable from C with plain indexing: no padding
   * between elements either. */
  {
    NumericValue values[3];
    check("NumericValue array stride", (size_t)((char*)&values[1] - (char*)&values[0]), 14);
  }

  if (failures != 0) {
    fprintf(stderr, "%d layout check(s) failed\n", failures);
    return 1;
  }
  return 0;
}
