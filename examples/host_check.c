/* A host that checks the library end to end and says so in its exit code:
 * it connects, writes three values of one point, reads the current value
 * back and reads the three values from history. The test suite runs it
 * against a devserver, on Windows through the DLL under Wine.
 *
 * usage: host_check HOST PORT
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "VornProxyApi.h"

static int fail(const char* what, int32_t rc) {
  printf("host check failed: %s = %d\n", what, rc);
  return 1;
}

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  uint16_t port = (uint16_t)(argc > 2 ? atoi(argv[2]) : 0);
  const char* name = "check.line1.flow";
  uint32_t now = (uint32_t)time(NULL);
  NumericValue written[3];
  NumericValue current;
  NumericValue history[8];
  uint32_t count = 0;
  uint32_t key = 0;
  int32_t rc;
  int i;

  InitCommunicationKey(&key, 0, "", 0);
  rc = ConnectToServer(key, host, port);
  if (rc != VORN_OK) return fail("ConnectToServer", rc);
  for (i = 0; i < 3; ++i) {
    written[i].time = now - 2 + (uint32_t)i;
    written[i].value = 1.5 * (i + 1);
    written[i].status = (uint16_t)i;
  }
  rc = SendSinglePoint(key, name, written, 3);
  if (rc != VORN_OK) return fail("SendSinglePoint", rc);
  /* The request follows the streamed write on the same connection. */
  rc = GetRTValue(key, name, &current);
  if (rc != VORN_OK) return fail("GetRTValue", rc);
  if (current.time != written[2].time || current.value != written[2].value) {
    return fail("GetRTValue returned another value", -1);
  }
  rc = GetHistRaw(key, name, (int32_t)(now - 10), (int32_t)now, history, 8, &count);
  if (rc != VORN_OK) return fail("GetHistRaw", rc);
  if (count != 3) return fail("GetHistRaw record count", (int32_t)count);
  for (i = 0; i < 3; ++i) {
    if (history[i].time != written[i].time || history[i].value != written[i].value ||
        history[i].status != written[i].status) {
      return fail("GetHistRaw record", i);
    }
  }
  rc = DisposeKey(key);
  if (rc != VORN_OK) return fail("DisposeKey", rc);
  printf("host check passed\n");
  return 0;
}
