/* A small host program: connect, log in, ask the server for its performance
 * counters, print them and give the key back.
 *
 * usage: demo_session HOST PORT   (login from VORN_DEMO_USER / VORN_DEMO_PASSWORD)
 */
#include <stdio.h>
#include <stdlib.h>

#include "VornProxyApi.h"

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  uint16_t port = (uint16_t)(argc > 2 ? atoi(argv[2]) : 0);
  const char* user = getenv("VORN_DEMO_USER");
  const char* password = getenv("VORN_DEMO_PASSWORD");
  uint32_t key = 0;
  PerformanceInfo counters[32];
  int32_t count = 0;
  int32_t rc;
  int i;

  InitCommunicationKey(&key, 0, "", 0);
  rc = ConnectToServer(key, host, port);
  printf("key %u: ConnectToServer(%s, %u) = %d\n", key, host, port, rc);
  if (rc != VORN_OK) return 1;
  if (user != NULL && password != NULL) {
    rc = Login(key, user, password);
    printf("Login(%s) = %d\n", user, rc);
  }
  rc = PerformanceCheck(key, counters, 32, &count);
  printf("PerformanceCheck = %d, %d counters\n", rc, count);
  for (i = 0; i < count; ++i) printf("  %-24s %u\n", counters[i].name, counters[i].value);
  rc = DisposeKey(key);
  printf("\nDisposeKey = %d\n", rc);
  return 0;
}
