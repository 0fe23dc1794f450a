/* A small host program for the configuration objects: create a service and a
 * numeric point, read the point's definition back, list the services and the
 * users, then delete what it created and give the key back.
 *
 * usage: demo_config HOST PORT   (login from VORN_DEMO_USER / VORN_DEMO_PASSWORD)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VornProxyApi.h"

/* Size of each list array, also passed as the capacity to LoadAllServices and LoadAllUsers. */
#define LIST_CAPACITY 16

static void ShowPoint(const PointInfo* p) {
  printf("  name        %s\n", p->name);
  printf("  description %s\n", p->description);
  printf("  unit        %s\n", p->unit);
  printf("  service     %s\n", p->text1);
  printf("  value       %f at %u, status %u\n", p->value, p->time, (unsigned)p->status);
}

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  /* The port is 0 when no argument is given, and atoi also yields 0 for text that is not a number. */
  uint16_t port = (uint16_t)(argc > 2 ? atoi(argv[2]) : 0);
  const char* user = getenv("VORN_DEMO_USER");
  const char* password = getenv("VORN_DEMO_PASSWORD");
  uint32_t key = 0;
  ServiceInfo service;
  PointInfo point;
  PointInfo read_back;
  ServiceInfo services[LIST_CAPACITY];
  UserInfo users[LIST_CAPACITY];
  IdentityInfo identities[LIST_CAPACITY];
  int32_t count = 0;
  int32_t rc;
  int i;

  /* The key set here is passed to every later call. */
  InitCommunicationKey(&key, 0, "", 0);
  rc = ConnectToServer(key, host, port);
  printf("key %u: ConnectToServer(%s, %u) = %d\n", key, host, port, rc);
  /* Only a failed connect ends the program early. Every later result is printed and the demo goes
     on. */
  if (rc != VORN_OK) return 1;
  /* Login is tried only when both variables are set, and its result is only printed. */
  if (user != NULL && password != NULL)
    printf("Login(%s) = %d\n", user, Login(key, user, password));

  /* Zeroed first so every field not set below is zero and the copied names end in a terminator. */
  memset(&service, 0, sizeof service);
  strcpy(service.name, "DemoService");
  strcpy(service.description, "created by demo_config");
  strcpy(service.short_text, "demo");
  printf("CreateServ(%s) = %d\n", service.name, CreateServ(key, service));

  memset(&point, 0, sizeof point);
  strcpy(point.name, "Demo.Boiler.Temperature");
  strcpy(point.description, "boiler outlet temperature");
  strcpy(point.unit, "degC");
  /* The point names the service just created through text1, which ShowPoint prints as its service. */
  strcpy(point.text1, service.name);
  point.setting1 = 1;
  point.number = 42;
  printf("CreatePoint(%s) = %d\n", point.name, CreatePoint(key, point, NULL, NULL));

  rc = GetPointInfo(key, point.name, &read_back);
  printf("GetPointInfo = %d\n", rc);
  if (rc == VORN_OK) ShowPoint(&read_back);

  rc = LoadAllServices(key, services, LIST_CAPACITY, &count);
  printf("LoadAllServices = %d, %d services\n", rc, count);
  for (i = 0; i < count; ++i) printf("  %-20s %s\n", services[i].name, services[i].description);

  /* users and identities are filled side by side, so identities[i] is printed with users[i]. */
  rc = LoadAllUsers(key, users, identities, LIST_CAPACITY, &count);
  printf("LoadAllUsers = %d, %d users\n", rc, count);
  for (i = 0; i < count; ++i) printf("  %-20s identity %s\n", users[i].name, identities[i].name);

  /* The point is deleted before the service it names. */
  printf("DeletePoint = %d\n", DeletePoint(key, point));
  printf("DeleteServ = %d\n", DeleteServ(key, service));
  rc = DisposeKey(key); /* prints the proxy's own "VornProxyApi dispose." */
  printf("\nDisposeKey = %d\n", rc);
  return 0;
}
