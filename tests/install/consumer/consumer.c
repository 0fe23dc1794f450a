/* An outside program built against an installed VornProxyApi: it connects
 * to the server named on its command line and prints the library's version
 * and the number of performance counters. */
#include <stdio.h>
#include <stdlib.h>

#include "VornProxyApi.h"

int main(int argc, char** argv) {
  PerformanceInfo counters[64];
  int32_t count = 0;
  uint32_t key = 0;
  int32_t rc;
  if (argc != 3) return 2;
  VornSetLogHandler(NULL, NULL);
  if (InitCommunicationKey(&key, 0, "", 0) != VORN_OK) return 1;
  rc = ConnectToServer(key, argv[1], (uint16_t)atoi(argv[2]));
  if (rc == VORN_OK) rc = PerformanceCheck(key, counters, 64, &count);
  printf("library %s: %s, %d counters\n", VornVersion(), VornResultText(rc), (int)count);
  DisposeKey(key);
  return rc == VORN_OK ? 0 : 1;
}
