/* A host's own test, driving the devserver from C: start vorn-devserver on a
 * free port with its control channel, arm faults through the channel and see
 * the library report them. Exits 0 when every step gave what it should.
 *
 * usage: devserver_control PATH-TO-vorn-devserver
 *
 * The server prints the ports it took ("vorn-devserver listening on
 * 127.0.0.1:PORT", "vorn-devserver control on 127.0.0.1:PORT"); reading them
 * from its standard output needs no polling. The control channel serves only
 * a client that first sends "key KEY": the server makes a random key and
 * writes it, readable by this user only, beside its control port file
 * (FILE.key), before it prints the ports.
 */
#define _POSIX_C_SOURCE 200809L

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VornProxyApi.h"

static pid_t server_pid = -1;
static char work_dir[] = "/tmp/vorn-control-XXXXXX";
static char control_file[sizeof work_dir + 16];
static char key_file[sizeof work_dir + 16];

/* Starts the server with its output on a pipe and reads the two ports. */
static int start_devserver(const char* path, unsigned* port, unsigned* control_port) {
  int out[2];
  FILE* lines;
  char line[256];
  if (mkdtemp(work_dir) == NULL) return -1;
  snprintf(control_file, sizeof control_file, "%s/control", work_dir);
  snprintf(key_file, sizeof key_file, "%s/control.key", work_dir);
  if (pipe(out) != 0) return -1;
  server_pid = fork();
  if (server_pid < 0) return -1;
  if (server_pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(path, path, "--port", "0", "--control-port-file", control_file, (char*)NULL);
    perror(path);
    _exit(127);
  }
  close(out[1]);
  lines = fdopen(out[0], "r");
  *port = *control_port = 0;
  while ((*port == 0 || *control_port == 0) && fgets(line, sizeof line, lines) != NULL) {
    sscanf(line, "vorn-devserver listening on %*[^:]:%u", port);
    sscanf(line, "vorn-devserver control on %*[^:]:%u", control_port);
  }
  /* The pipe stays open (the server writes one more line when it stops). */
  return *port != 0 && *control_port != 0 ? 0 : -1;
}

/* The "key KEY" line the channel wants first, from the server's key file. */
static int key_line(char* line, size_t size) {
  FILE* f = fopen(key_file, "r");
  char key[200];
  int ok = f != NULL && fgets(key, sizeof key, f) != NULL;
  if (f != NULL) fclose(f);
  if (!ok) return -1;
  key[strcspn(key, "\r\n")] = '\0';
  snprintf(line, size, "key %s", key);
  memset(key, 0, sizeof key);
  return 0;
}

static int connect_control(unsigned port) {
  struct sockaddr_in addr;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) return -1;
  return fd;
}

/* Sends one command line and reads its one reply line into reply. */
static int control(int fd, const char* command, char* reply, size_t size) {
  size_t n = 0;
  char c;
  if (write(fd, command, strlen(command)) < 0 || write(fd, "\n", 1) != 1) return -1;
  while (read(fd, &c, 1) == 1 && c != '\n') {
    if (n + 1 < size) reply[n++] = c;
  }
  reply[n] = '\0';
  printf("  control: %-22s -> %.60s%s\n", strncmp(command, "key ", 4) == 0 ? "key ..." : command,
         reply, strlen(reply) > 60 ? " ..." : "");
  return strncmp(reply, "ok", 2) == 0 ? 0 : -1;
}

static int failures = 0;

static void expect(const char* what, int32_t got, int32_t want) {
  printf("  %-38s = %d%s\n", what, got, got == want ? "" : "   <-- unexpected");
  if (got != want) ++failures;
}

int main(int argc, char** argv) {
  unsigned port, control_port;
  int fd, status = 0;
  uint32_t key = 0;
  PerformanceInfo counters[64];
  int32_t count = 0;
  char reply[4096];
  char key_text[256];

  if (argc != 2) {
    fprintf(stderr, "usage: devserver_control PATH-TO-vorn-devserver\n");
    return 2;
  }
  if (start_devserver(argv[1], &port, &control_port) != 0 ||
      (fd = connect_control(control_port)) < 0) {
    fprintf(stderr, "devserver_control: the devserver did not start\n");
    return 1;
  }
  printf("devserver on port %u, control on port %u\n", port, control_port);
  if (key_line(key_text, sizeof key_text) != 0 || control(fd, key_text, reply, sizeof reply) != 0) {
    fprintf(stderr, "devserver_control: the control channel did not take the key\n");
    ++failures;
  }
  memset(key_text, 0, sizeof key_text);

  InitCommunicationKey(&key, 0, "", 0);
  expect("ConnectToServer", ConnectToServer(key, "127.0.0.1", (uint16_t)port), VORN_OK);

  /* A fixed server status for the next request, then normal service. */
  if (control(fd, "answer-next -21", reply, sizeof reply) != 0) ++failures;
  expect("PerformanceCheck (answer-next -21)", PerformanceCheck(key, counters, 64, &count), -21);
  expect("PerformanceCheck", PerformanceCheck(key, counters, 64, &count), VORN_OK);

  /* The next packet closes the connection: the call reports a transport
   * failure and the library starts reconnecting in the background. */
  if (control(fd, "drop-after 0", reply, sizeof reply) != 0) ++failures;
  expect("PerformanceCheck (drop-after 0)", PerformanceCheck(key, counters, 64, &count),
         VORN_E_TRANSPORT);
  /* The reconnection is seen by the server's counters, without sleeping. */
  if (control(fd, "wait ConnectionsAccepted 2", reply, sizeof reply) != 0) ++failures;
  if (control(fd, "counters", reply, sizeof reply) != 0) ++failures;

  DisposeKey(key);
  control(fd, "quit", reply, sizeof reply);
  close(fd);
  kill(server_pid, SIGTERM);
  waitpid(server_pid, &status, 0);
  printf("devserver exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  unlink(key_file);
  unlink(control_file);
  rmdir(work_dir);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  printf("%s\n", failures == 0 ? "all as expected" : "FAILED");
  return failures == 0 ? 0 : 1;
}
