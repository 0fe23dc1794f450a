/* A small host program that reads history back: it writes an hour of
 * one-minute values of a point, then reads them raw, as ten-minute
 * snapshots and as ten-minute statistics, and the values of several points
 * at one time; a string point's history as well.
 *
 * usage: demo_history HOST PORT   (login from VORN_DEMO_USER / VORN_DEMO_PASSWORD)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "VornProxyApi.h"

#define MINUTES 60

static void show(const char* what, int32_t rc) { printf("%-46s = %d\n", what, rc); }

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  uint16_t port = (uint16_t)(argc > 2 ? atoi(argv[2]) : 0);
  const char* user = getenv("VORN_DEMO_USER");
  const char* password = getenv("VORN_DEMO_PASSWORD");
  /* Whole minutes, so the samples below fall on the values. */
  int32_t start = (int32_t)(time(NULL) / 60 * 60) - 3600;
  int32_t end = start + MINUTES * 60 - 1;
  uint32_t key = 0;
  NumericValue level[MINUTES], raw[MINUTES], snap[8], at[3];
  StatisticsValue stat[8];
  StringValue mode[4], modes[4];
  const char* names[3] = {"demo.tank.level", "demo.tank.inflow", "demo.nowhere"};
  uint32_t count = 0;
  int32_t scount = 0;
  int32_t rc;
  int i;

  InitCommunicationKey(&key, 0, "", 0);
  rc = ConnectToServer(key, host, port);
  printf("key %u: ConnectToServer(%s, %u) = %d\n", key, host, port, rc);
  if (rc != VORN_OK) return 1;
  if (user != NULL && password != NULL) show("Login", Login(key, user, password));

  for (i = 0; i < MINUTES; ++i) {
    level[i].time = (uint32_t)(start + 60 * i);
    level[i].value = 40.0 + 0.25 * i - (i % 7) * 0.5;
    level[i].status = 192;
  }
  show("SendSinglePoint(demo.tank.level, 60 values)",
       SendSinglePoint(key, names[0], level, MINUTES));
  level[0].value = 3.5;
  show("SendSinglePoint(demo.tank.inflow, 1 value)", SendSinglePoint(key, names[1], level, 1));

  rc = GetHistRaw(key, names[0], start, end, raw, MINUTES, &count);
  printf("GetHistRaw(last hour) = %d: %u values, first %.2f, last %.2f\n", rc, count,
         count ? raw[0].value : 0.0, count ? raw[count - 1].value : 0.0);

  rc = GetHistSnap(key, names[0], start, end, 600, snap, 8, &count);
  printf("GetHistSnap(every 10 min) = %d: %u samples\n", rc, count);
  for (i = 0; i < (int)count; ++i)
    printf("  +%4d s  %6.2f\n", (int)(snap[i].time - start), snap[i].value);

  rc = GetHistStat(key, names[0], start, end, 600, stat, 8, &count);
  printf("GetHistStat(per 10 min) = %d: %u intervals\n", rc, count);
  for (i = 0; i < (int)count; ++i) {
    printf("  +%4d s  max %6.2f  min %6.2f  average %6.3f\n", (int)(stat[i].average.time - start),
           stat[i].maximum.value, stat[i].minimum.value, stat[i].average.value);
  }

  rc = GetHistMatrix(key, names, start + 1800, at, 3);
  printf("GetHistMatrix(3 points, +1800 s) = %d: %.2f, %.2f, %.2f\n", rc, at[0].value, at[1].value,
         at[2].value);

  memset(mode, 0, sizeof mode);
  for (i = 0; i < 4; ++i) {
    mode[i].time = (uint32_t)(start + 900 * i);
    strcpy(mode[i].value, i % 2 ? "filling" : "draining");
  }
  show("SendSingleStringPoint(demo.tank.mode, 4)",
       SendSingleStringPoint(key, "demo.tank.mode", mode, 4));
  rc = GetStringHistRaw(key, "demo.tank.mode", start, end, modes, 4, &scount);
  printf("GetStringHistRaw = %d: %d values:", rc, scount);
  for (i = 0; i < scount; ++i) printf(" %s", modes[i].value);
  printf("\n");

  show("DisposeKey", DisposeKey(key));
  return 0;
}
