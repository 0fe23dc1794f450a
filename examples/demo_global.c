/* The global connection from a plain C host: no communication keys.
 *
 * The demo writes its own configuration directory (a fresh directory under
 * /tmp, named to the library by VORN_CONFIG_DIR) that names the server at
 * HOST:PORT as primary and, for the show, again as redundant server. It then
 * writes ten values of one point, reads the point by index, by full name and
 * from the value cache, walks a history cursor over the values, asks
 * QueryData and SumData with time texts, and sends a few records through the
 * universal feed. The directory is removed at the end.
 *
 * usage: demo_global HOST PORT
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "VornProxyApi.h"

static char config_dir[64];

static void write_file(const char* name, const char* content) {
  char path[128];
  FILE* f;
  snprintf(path, sizeof path, "%s/%s", config_dir, name);
  f = fopen(path, "w");
  if (f != NULL) {
    fputs(content, f);
    fclose(f);
  }
}

static void remove_config_dir(void) {
  const char* names[] = {"VORNConfig.cfg", "PortPrefixMap.csv", "ShortIDMap.csv"};
  char path[128];
  size_t i;
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    snprintf(path, sizeof path, "%s/%s", config_dir, names[i]);
    unlink(path);
  }
  rmdir(config_dir);
}

/* A local time as a time text "M/D/Y H:M:S". */
static void time_text(time_t t, char* out, size_t size) {
  struct tm tm;
  localtime_r(&t, &tm);
  strftime(out, size, "%m/%d/%Y %H:%M:%S", &tm);
}

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  const char* port = argc > 2 ? argv[2] : "0";
  char config[256];
  const time_t base = time(NULL) - 100;
  uint32_t index = 0, handle = 0, feed = 0, t = 0;
  double value = 0;
  uint16_t status = 0;
  ValueReport report;
  char start[40], end[40];
  int32_t rc;
  int i;

  strcpy(config_dir, "/tmp/vorn-demo-XXXXXX");
  if (mkdtemp(config_dir) == NULL) {
    perror("mkdtemp");
    return 1;
  }
  snprintf(config, sizeof config,
           "# written by demo_global\nIP = %s\nPort = %s\nIP2 = %s\nPort2 = %s\n", host, port, host,
           port);
  write_file("VORNConfig.cfg", config);
  write_file("PortPrefixMap.csv", "502,demo\n");
  write_file("ShortIDMap.csv", "PLANT.CALC.T1,1\n");
  setenv("VORN_CONFIG_DIR", config_dir, 1);
  printf("configuration in %s:\n%s", config_dir, config);

  /* The first call connects from the configuration file. */
  rc = GlobalConnect(host, atoi(port));
  printf("\nGlobalConnect = %d\n", rc);
  if (rc != VORN_OK) {
    remove_config_dir();
    return 1;
  }

  /* Ten values of UNIT1.TEMP, 10 s apart, one streamed write each. */
  for (i = 0; i < 10; ++i) {
    DelphiAddRec("UNIT1.TEMP", (uint32_t)(base + 10 * i), 0, 0, 20.0 + i * 0.5);
  }
  printf("DelphiAddRec: 10 values of UNIT1.TEMP written\n");

  /* By name: full names "node.group.tag" resolve to the server's "group.tag". */
  rc = ReadOrginalVal("PLANT.UNIT1.TEMP", &value, &t, &status);
  printf("ReadOrginalVal(PLANT.UNIT1.TEMP) = %d: value %.2f time %u status %u\n", rc, value, t,
         status);
  rc = FindPointIndex("PLANT.UNIT1.TEMP", &index);
  printf("FindPointIndex(PLANT.UNIT1.TEMP) = %d: index %u\n", rc, index);
  memset(&report, 0, sizeof report);
  rc = ReadVal(index, &value, &report);
  printf("ReadVal(%u) = %d: value %s, status word 0x%04X\n", index, rc, report.value_text,
         report.status_word);
  {
    /* Let the refresh thread (every 200 ms) fill the value cache. */
    struct timespec pause = {0, 500 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  rc = ReadValByFullName("PLANT.UNIT1.TEMP", &value, &report);
  printf("ReadValByFullName (value cache) = %d: value %s\n", rc, report.value_text);

  /* A history cursor over the ten values, one record per call. */
  rc = GetHist("PLANT.UNIT1.TEMP", (uint32_t)base, (uint32_t)(base + 100), 0, 0, &handle);
  printf("GetHist(raw) = %d: cursor %u\n", rc, handle);
  if (rc == VORN_OK) {
    while (GetNextHistUTC(handle, &value, &t) == 0) {
      printf("  t=+%-3ld %.2f\n", (long)t - (long)base, value);
    }
  }

  /* One number per question, with local time texts. */
  time_text(base, start, sizeof start);
  time_text(base + 90, end, sizeof end);
  printf("QueryData(UNIT1.TEMP, %s, %s):\n", start, end);
  printf("  max %.2f  min %.2f  avg %.3f  raw %.2f  snap %.2f\n",
         QueryData("UNIT1.TEMP", start, end, "max"), QueryData("UNIT1.TEMP", start, end, "min"),
         QueryData("UNIT1.TEMP", start, end, "avg"), QueryData("UNIT1.TEMP", start, end, "raw"),
         QueryData("UNIT1.TEMP", start, end, "snap"));
  printf("  SumData %.2f\n", SumData("UNIT1.TEMP", start, end));

  /* The universal feed: port 502 names its records DEMO_<name>. */
  rc = MxUniversalInitialize(&feed);
  printf("MxUniversalInitialize = %d: feed %u\n", rc, feed);
  printf("MxUniversalDataConnect(502) = %d\n", MxUniversalDataConnect(feed, 0, 502));
  for (i = 0; i < 3; ++i) MxAddRec(feed, "FLOW", (uint32_t)(base + i), 0, 0, 1.0 + i);
  printf("MxFlushUniversalRecord = %d\n", MxFlushUniversalRecord(feed));
  rc = DelphiGetRTVal("DEMO_FLOW", &value, &t, &status);
  printf("DelphiGetRTVal(DEMO_FLOW) = %d: value %.2f\n", rc, value);
  MxUniversalCloseSocket(feed);

  remove_config_dir();
  return 0;
}
