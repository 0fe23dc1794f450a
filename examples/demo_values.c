/* A small host program that writes values: numeric values of one point and
 * of several points, a string and an image value, a history update and a
 * deletion; then it asks the server what it received.
 *
 * usage: demo_values HOST PORT   (login from VORN_DEMO_USER / VORN_DEMO_PASSWORD)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "VornProxyApi.h"

static void show(const char* what, int32_t rc) { printf("%-44s = %d\n", what, rc); }

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  uint16_t port = (uint16_t)(argc > 2 ? atoi(argv[2]) : 0);
  const char* user = getenv("VORN_DEMO_USER");
  const char* password = getenv("VORN_DEMO_PASSWORD");
  uint32_t now = (uint32_t)time(NULL);
  uint32_t key = 0;
  NumericValue flow[60];
  MultiPointValue plant[3];
  StringValue state;
  static ImageValue snapshot;
  NumericValue corrected;
  PerformanceInfo counters[64];
  int32_t count = 0;
  int32_t rc;
  int i;

  /* Caching off: writes that cannot be delivered wait in the send buffer. */
  InitCommunicationKey(&key, 0, "", 0);
  rc = ConnectToServer(key, host, port);
  printf("key %u: ConnectToServer(%s, %u) = %d\n", key, host, port, rc);
  if (rc != VORN_OK) return 1;
  if (user != NULL && password != NULL) show("Login", Login(key, user, password));

  /* One value a second for the last minute of one point. */
  for (i = 0; i < 60; ++i) {
    flow[i].time = now - 59 + (uint32_t)i;
    flow[i].value = 12.5 + 0.1 * i;
    flow[i].status = 0;
  }
  show("SendSinglePoint(demo.line1.flow, 60 values)",
       SendSinglePoint(key, "demo.line1.flow", flow, 60));

  /* The current values of three points in one call. */
  memset(plant, 0, sizeof plant);
  strcpy(plant[0].name, "demo.line1.temperature");
  strcpy(plant[1].name, "demo.line1.pressure");
  strcpy(plant[2].name, "demo.line2.temperature");
  for (i = 0; i < 3; ++i) {
    plant[i].value.time = now;
    plant[i].value.value = 20.0 + i;
    plant[i].value.status = 0;
  }
  show("SendMultiPoint(3 points)", SendMultiPoint(key, plant, 3));

  memset(&state, 0, sizeof state);
  state.time = now;
  strcpy(state.value, "running");
  show("SendSingleStringPoint(demo.line1.state)",
       SendSingleStringPoint(key, "demo.line1.state", &state, 1));

  memset(&snapshot, 0, sizeof snapshot);
  snapshot.time = now;
  for (i = 0; i < VORN_IMAGE_SIZE; ++i) snapshot.data[i] = (uint8_t)(i * 7);
  show("SendSingleImagePoint(demo.line1.camera)",
       SendSingleImagePoint(key, "demo.line1.camera", &snapshot, 1));

  /* Correct one value of the history, then delete the first ten seconds. */
  corrected = flow[30];
  corrected.value = 99.0;
  show("UpdatePointData(demo.line1.flow, 1 value)",
       UpdatePointData(key, "demo.line1.flow", &corrected, 1));
  show("DeletePointData(demo.line1.flow, 10 s)",
       DeletePointData(key, "demo.line1.flow", now - 59, now - 50));

  /* What the server received, by command. */
  rc = PerformanceCheck(key, counters, 64, &count);
  printf("PerformanceCheck = %d\n", rc);
  for (i = 0; i < count; ++i) {
    if (strncmp(counters[i].name, "Requests.", 9) == 0) {
      printf("  %-36s %u\n", counters[i].name, counters[i].value);
    }
  }
  show("DisposeKey", DisposeKey(key));
  return 0;
}
