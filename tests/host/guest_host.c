/* A host that loads the library at run time (dlopen, LoadLibrary), uses it
 * and then leaves without cleaning up, or unloads it, the ways real hosts
 * do. Its parent (guest_host_test.cc) serves it, times its end and reads
 * what it prints:
 *
 *   guest_host global LIB PORT
 *       the global connection and one registered point, then main returns
 *   guest_host outage LIB PORT SILENT_PORT DIR
 *       a caching key on PORT ("connected"); once its server is gone it
 *       writes ("kept N" values answered 0 or -1002), while another thread
 *       waits in a read on a key of the silent server; then main returns
 *   guest_host unload LIB PORT ROUNDS DIR global|keyed
 *       ROUNDS times: load, use (the global connection with "global"; a
 *       caching key writing while its login is refused, a history read,
 *       the key disposed of), unload; one line per round:
 *       "round R MS THREADS HANDLES LOADED": the milliseconds the unload
 *       took, the process's threads and open descriptors (handles on
 *       Windows) after it, and whether the library is still in the process
 *
 * Every mode prints "returning" just before main returns. */
#ifdef _WIN32
#include <windows.h>
/* after windows.h, whose types it uses */
#include <tlhelp32.h>
#else
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VornProxyApi.h"

/* ---- The few system calls, both ways ---- */

#ifdef _WIN32
typedef HMODULE Library;
static Library Load(const char* path) { return LoadLibraryA(path); }
static void* Symbol(Library lib, const char* name) { return (void*)GetProcAddress(lib, name); }
static void Unload(Library lib) { FreeLibrary(lib); }
static int StillLoaded(const char* path) {
  const char* base = strrchr(path, '\\');
  const char* slash = strrchr(path, '/');
  if (slash > base) base = slash;
  return GetModuleHandleA(base != NULL ? base + 1 : path) != NULL;
}
static void SleepMs(int ms) { Sleep((DWORD)ms); }
static double NowMs(void) { return (double)GetTickCount64(); }
static long Threads(void) {
  long n = 0;
  THREADENTRY32 t;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  t.dwSize = sizeof t;
  if (Thread32First(snap, &t)) {
    do {
      if (t.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    } while (Thread32Next(snap, &t));
  }
  CloseHandle(snap);
  return n;
}
static long Handles(void) {
  DWORD n = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &n) ? (long)n : -1;
}
static DWORD WINAPI ThreadMain(LPVOID arg);
static void StartThread(void) { CloseHandle(CreateThread(NULL, 0, ThreadMain, NULL, 0, NULL)); }
#else
typedef void* Library;
static Library Load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* Symbol(Library lib, const char* name) { return dlsym(lib, name); }
static void Unload(Library lib) { dlclose(lib); }
static int StillLoaded(const char* path) {
  Library lib = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (lib == NULL) return 0;
  dlclose(lib);
  return 1;
}
static void SleepMs(int ms) { usleep((useconds_t)ms * 1000); }
static double NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
static long Entries(const char* dir) {
  long n = 0;
  struct dirent* e;
  DIR* d = opendir(dir);
  if (d == NULL) return -1;
  while ((e = readdir(d)) != NULL) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}
static long Threads(void) { return Entries("/proc/self/task"); }
static long Handles(void) { return Entries("/proc/self/fd"); }
static void* ThreadMain(void* arg);
static void StartThread(void) {
  pthread_t t;
  if (pthread_create(&t, NULL, ThreadMain, NULL) == 0) pthread_detach(t);
}
#endif

/* ---- The exports it calls, found by name ---- */

/* clang-format off */
#define EXPORTS(X) \
  X(VornSetLogHandler) X(InitCommunicationKey) X(ConnectToServer) X(DisposeKey) \
  X(Login) X(PerformanceCheck) X(SendSinglePoint) X(GetRTValue) X(GetHistRaw) \
  X(GlobalConnect) X(FindPointIndex)
/* clang-format on */

#define DECLARE(name) static __typeof__(&name) p##name;
EXPORTS(DECLARE)

static Library lib;

static int Bind(const char* path) {
  lib = Load(path);
  if (lib == NULL) return 0;
#define BIND(name)                                 \
  p##name = (__typeof__(&name))Symbol(lib, #name); \
  if (p##name == NULL) return 0;
  EXPORTS(BIND)
  /* The library's own messages would mix with the lines for the parent. */
  pVornSetLogHandler(NULL, NULL);
  return 1;
}

static void Say(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

/* ---- The uses ---- */

static uint32_t silent_key;

/* Waits in a read that the silent server never answers. */
#ifdef _WIN32
static DWORD WINAPI ThreadMain(LPVOID arg)
#else
static void* ThreadMain(void* arg)
#endif
{
  NumericValue value;
  (void)arg;
  pGetRTValue(silent_key, "G.P", &value);
  return 0;
}

/* `calls` streamed writes of 500 values of one point; the values answered
 * 0 or -1002 (kept by the library). */
static long WriteValues(uint32_t key, int calls) {
  static NumericValue values[500];
  long kept = 0;
  int c, i;
  for (c = 0; c < calls; ++c) {
    for (i = 0; i < 500; ++i) {
      values[i].time = 1600000000u + (uint32_t)(c * 500 + i);
      values[i].value = c * 500 + i;
      values[i].status = 0;
    }
    int32_t rc = pSendSinglePoint(key, "G.P", values, 500);
    if (rc == VORN_OK || rc == VORN_E_TRANSPORT) kept += 500;
  }
  return kept;
}

static int UseGlobal(int port) {
  uint32_t index = 0;
  pGlobalConnect("127.0.0.1", port);
  return pFindPointIndex("N.G.P", &index) == 0;
}

static int Outage(int port, int silent_port, const char* dir) {
  uint32_t key = 0;
  PerformanceInfo counters[8];
  int32_t count = 0;
  char line[64];
  pInitCommunicationKey(&key, 1, dir, 1000);
  if (pConnectToServer(key, "127.0.0.1", (uint16_t)port) != VORN_OK) return 0;
  Say("connected\n");
  /* The server's loss shows at the next use of the connection. */
  while (pPerformanceCheck(key, counters, 8, &count) == VORN_OK) SleepMs(5);
  snprintf(line, sizeof line, "kept %ld\n", WriteValues(key, 40));
  Say(line);
  pInitCommunicationKey(&silent_key, 0, "", 0);
  if (pConnectToServer(silent_key, "127.0.0.1", (uint16_t)silent_port) != VORN_OK) return 0;
  StartThread();
  /* The global connection on the silent server too: its refresh waits. */
  UseGlobal(silent_port);
  SleepMs(300);
  return 1;
}

/* Says which call failed; 0. */
static int Failed(const char* call, int32_t rc) {
  char line[96];
  snprintf(line, sizeof line, "%s answered %d\n", call, (int)rc);
  Say(line);
  return 0;
}

/* One round of use: what a host session does between load and unload. */
static int UseOnce(int port, const char* dir, int global) {
  uint32_t key = 0;
  NumericValue history[16];
  uint32_t count = 0;
  int32_t rc;
  if (global && !UseGlobal(port)) return Failed("global connection", -1);
  pInitCommunicationKey(&key, 1, dir, 100);
  rc = pConnectToServer(key, "127.0.0.1", (uint16_t)port);
  if (rc != VORN_OK) return Failed("ConnectToServer", rc);
  pGetHistRaw(key, "G.P", 0, 10, history, 16, &count);
  /* No login is accepted: the key waits for one, its writes go to files. */
  pLogin(key, "nobody", "wrong");
  WriteValues(key, 4);
  rc = pDisposeKey(key);
  return rc == VORN_OK ? 1 : Failed("DisposeKey", rc);
}

static int Rounds(const char* path, int port, int rounds, const char* dir, int global) {
  int r;
  char line[128];
  for (r = 1; r <= rounds; ++r) {
    double start;
    if (!Bind(path) || !UseOnce(port, dir, global)) return 0;
    start = NowMs();
    Unload(lib);
    snprintf(line, sizeof line, "round %d %.1f %ld %ld %d\n", r, NowMs() - start, Threads(),
             Handles(), StillLoaded(path));
    Say(line);
  }
  return 1;
}

int main(int argc, char** argv) {
  int ok = 0;
  if (argc >= 4 && strcmp(argv[1], "global") == 0) {
    ok = Bind(argv[2]) && UseGlobal(atoi(argv[3]));
    SleepMs(500);
  } else if (argc >= 6 && strcmp(argv[1], "outage") == 0) {
    ok = Bind(argv[2]) && Outage(atoi(argv[3]), atoi(argv[4]), argv[5]);
  } else if (argc >= 7 && strcmp(argv[1], "unload") == 0) {
    ok = Rounds(argv[2], atoi(argv[3]), atoi(argv[4]), argv[5], strcmp(argv[6], "global") == 0);
  }
  if (!ok) {
    Say("failed\n");
    return 1;
  }
  Say("returning\n");
  return 0;
}
