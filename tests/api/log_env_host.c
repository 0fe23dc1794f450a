/* A host that makes one message (a proxy disposed of) and nothing else, so
 * that the VORN_LOG variable's effect shows on its two output streams. */
#include "VornProxyApi.h"

int main(void) {
  uint32_t key = 0;
  if (InitCommunicationKey(&key, 0, "", 0) != VORN_OK) return 1;
  return DisposeKey(key) == VORN_OK ? 0 : 1;
}
