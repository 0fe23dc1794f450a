// The devserver's files and other users of the machine: accounts and a key
// that someone else owns or may change are refused, and a name planted
// beside the control port file cannot stop the start.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "devserver/users_file.h"
#include "platform/net.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorn::dev {
namespace {

#ifndef _WIN32

// Scratch user ids that no account on the machine uses.
constexpr uid_t kOther = 64911;
constexpr uid_t kServer = 64912;

void WriteText(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The exit status of the devserver started with `args`, told to stop at once
// by an unusable port file when it does start.
int ExitStatus(const std::string& args) {
  const std::string command = std::string(DEVSERVER_PATH) + " --port 0 " + args +
                              " --port-file /nonexistent/dir/port >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A users file and a control key file are used only when they are the
// user's own (or root's) and nobody else may write them; a file that others
// may only read is used with a warning.
TEST(ServerFilesTest, AccountsAndKeyOfOthersAreRefused) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;  // 0: left as the test's own
    bool used;
  };
  const Case cases[] = {
      {"own, private", 0600, 0, true},
      {"own, others may read", 0644, 0, true},
      {"own, others may write", 0606, 0, false},
      {"another user's", 0600, kOther, false},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != 0 && ::geteuid() != 0) {
      std::printf("[  SKIPPED ] %s: needs root to give a file away\n", c.name);
      continue;
    }
    const std::string users = dir.File("users");
    const std::string key = dir.File("key");
    WriteText(users, "alice s3cret\n", c.mode);
    WriteText(key, "0123456789abcdef0123\n", c.mode);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(users.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(::chown(key.c_str(), c.owner, c.owner), 0);
    }
    std::map<std::string, std::string> accounts;
    std::string error;
    EXPECT_EQ(LoadUsersFile(users, &accounts, &error), c.used) << error;
    EXPECT_EQ(accounts.size(), c.used ? 1u : 0u);
    if (!c.used) {
      EXPECT_NE(error.find("writable by others"), std::string::npos) << error;
    }
    // 1: it started and stopped at the port file; 2: it refused the file.
    EXPECT_EQ(ExitStatus("--users " + users), c.used ? 1 : 2);
    EXPECT_EQ(ExitStatus("--control-key-file " + key), c.used ? 1 : 2);
  }
}

// In a shared directory with the sticky bit, another user has planted the
// names the server writes its control key to (the key file and the names
// of earlier temporaries): the server, run as a user of its own, still
// starts, and says where its key went.
TEST(ServerFilesTest, PlantedKeyNameCannotStopTheStart) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the server as a scratch user";
  }
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  const std::string control = dir.File("control");
  for (const std::string& planted : {control + ".key", control + ".key.tmp"}) {
    WriteText(planted, "planted\n", 0644);
    ASSERT_EQ(::chown(planted.c_str(), kOther, kOther), 0);
  }
  testing::ChildProcess server;
  const std::string uid = std::to_string(kServer);
  ASSERT_TRUE(server.Start("/usr/bin/setpriv",
                           {"--reuid", uid, "--regid", uid, "--clear-groups", DEVSERVER_PATH,
                            "--port", "0", "--control-port-file", control}));
  std::map<std::string, std::string> said;  // line start -> rest
  std::string line;
  while (said.size() < 3 && server.ReadLine(&line)) {
    for (const char* start : {"vorn-devserver listening on ", "vorn-devserver control on ",
                              "vorn-devserver control key in "}) {
      if (line.rfind(start, 0) == 0) said[start] = line.substr(std::string(start).size());
    }
  }
  ASSERT_EQ(said.size(), 3u) << "last line: " << line;
  const std::string key_path = said["vorn-devserver control key in "];
  EXPECT_NE(key_path, control + ".key");
  EXPECT_EQ(key_path.rfind(control + ".key.", 0), 0u) << key_path;
  struct stat st {};
  ASSERT_EQ(::stat(key_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kServer);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string key;
  std::getline(std::ifstream(key_path), key);
  EXPECT_EQ(std::ifstream(control + ".key").rdbuf()->sgetc(), 'p');  // untouched

  const std::string port = said["vorn-devserver control on "];
  platform::SocketHandle s = platform::ConnectTo(
      "127.0.0.1", static_cast<uint16_t>(std::stoi(port.substr(port.rfind(':') + 1))));
  ASSERT_NE(s, platform::kInvalidSocket);
  const std::string hello = "key " + key + "\n";
  ASSERT_TRUE(platform::SendAll(s, hello.data(), hello.size()));
  char reply[8] = {};
  platform::Waker never;
  ASSERT_EQ(platform::WaitReadableOrWoken(s, never, std::chrono::seconds(5)),
            platform::WaitResult::kReady);
  EXPECT_GT(platform::ReceiveBlocking(s, reply, sizeof reply - 1), 0);
  EXPECT_STREQ(reply, "ok\n");
  platform::CloseSocket(s);
  server.Kill();
}

#endif

}  // namespace
}  // namespace vorn::dev
