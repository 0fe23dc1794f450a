// The cache directory among other users of the machine: the way to it, the
// replay turn, and files its own user cannot read. Cases that need a second
// user run as root, with a scratch user id in a forked child; elsewhere they
// skip with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "platform/files.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "transport/cache_files.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::MakePacket;
using testing::TempDir;

// A user id nobody has: another user of the machine.
constexpr uid_t kScratchUser = 61234;

std::string Packet() {
  std::vector<uint8_t> p = MakePacket(static_cast<uint8_t>(Cmd::kSendSinglePoint), 1, 0, 0,
                                      std::vector<uint8_t>(20, 0x5A), 0);
  return std::string(p.begin(), p.end());
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// Runs `body` in a child process as user `uid` (and its group); the text it
// returns is the failure, empty for none.
std::string AsUser(uid_t uid, const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string failure;
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) {
      failure = "setuid failed";
    } else {
      failure = body();
    }
    if (!failure.empty()) {
      (void)!::write(pipe_fds[1], failure.data(), failure.size());
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string failure;
  char buf[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) failure.append(buf, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "the child did not end normally";
  return failure;
}

TEST(CacheDirectoryPath, OnlyAWayNobodyElseCanChangeIsTaken) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    bool needs_root;
    // Sets the tree up under `top` and returns the path to open.
    std::function<std::string(const std::string&)> setup;
    platform::DirectoryState state;
  } cases[] = {
      {"a parent others may write, not sticky", false,
       [](const std::string& top) {
         fs::create_directories(top + "/shared/cache");
         fs::permissions(top + "/shared", fs::perms::all);
         return top + "/shared/cache";
       },
       platform::DirectoryState::kUnsafeAncestor},
      {"a group directory (2775)", false,
       [](const std::string& top) {
         fs::create_directories(top + "/group/cache");
         ::chmod((top + "/group").c_str(), 02775);
         return top + "/group/cache";
       },
       platform::DirectoryState::kUnsafeAncestor},
      {"a sticky parent, the user's own directory in it", false,
       [](const std::string& top) {
         fs::create_directories(top + "/tmp/cache");
         ::chmod((top + "/tmp").c_str(), 01777);
         return top + "/tmp/cache";
       },
       platform::DirectoryState::kUsable},
      {"a sticky parent, the user's own link in it", false,
       [](const std::string& top) {
         fs::create_directories(top + "/real/cache");
         fs::create_directories(top + "/tmp");
         ::chmod((top + "/tmp").c_str(), 01777);
         fs::create_directory_symlink(top + "/real", top + "/tmp/a");
         return top + "/tmp/a/cache";
       },
       platform::DirectoryState::kUsable},
      {"a sticky parent, another user's link in it", true,
       [](const std::string& top) {
         fs::create_directories(top + "/real/cache");
         fs::create_directories(top + "/tmp");
         ::chmod((top + "/tmp").c_str(), 01777);
         fs::create_directory_symlink(top + "/real", top + "/tmp/a");
         ::lchown((top + "/tmp/a").c_str(), kScratchUser, kScratchUser);
         return top + "/tmp/a/cache";
       },
       platform::DirectoryState::kUnsafeAncestor},
      {"a sticky parent, another user's directory in it", true,
       [](const std::string& top) {
         fs::create_directories(top + "/tmp/theirs/cache");
         ::chmod((top + "/tmp").c_str(), 01777);
         ::chown((top + "/tmp/theirs").c_str(), kScratchUser, kScratchUser);
         return top + "/tmp/theirs/cache";
       },
       platform::DirectoryState::kUnsafeAncestor},
      {"a parent of another user's", true,
       [](const std::string& top) {
         fs::create_directories(top + "/theirs/cache");
         ::chown((top + "/theirs").c_str(), kScratchUser, kScratchUser);
         return top + "/theirs/cache";
       },
       platform::DirectoryState::kUnsafeAncestor},
      {"a final link hidden by /.", false,
       [](const std::string& top) {
         fs::create_directories(top + "/real");
         fs::create_directory_symlink(top + "/real", top + "/link");
         return top + "/link/.";
       },
       platform::DirectoryState::kNotDirectory},
      {"a way of the user's own", false,
       [](const std::string& top) {
         fs::create_directories(top + "/a/b/cache");
         return top + "/a//b/./cache/";
       },
       platform::DirectoryState::kUsable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !root) {
      GTEST_LOG_(INFO) << "skipped: only root can give a file to another user";
      continue;
    }
    TempDir top;
    const std::string path = c.setup(top.path());
    fs::permissions(path, fs::perms::owner_all);
    platform::DirectoryState state = platform::DirectoryState::kFailed;
    std::string detail;
    platform::Directory dir = platform::Directory::Open(path, false, &state, &detail);
    EXPECT_EQ(state, c.state) << detail;
    EXPECT_EQ(dir.is_open(), c.state == platform::DirectoryState::kUsable);
    if (c.state == platform::DirectoryState::kUnsafeAncestor) {
      EXPECT_NE(detail.find(top.path()), std::string::npos) << "names the place: " << detail;
    }
  }
}

TEST(CacheReplayTurn, AnotherUsersLockOnTheDirectoryHoldsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a second user";
  TempDir top;
  const std::string dir = top.File("cache");
  ASSERT_TRUE(fs::create_directory(dir));
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);  // as install -d
  fs::permissions(top.path(), fs::perms::owner_all | fs::perms::others_exec);
  WriteFile(dir + "/1.cache", Packet());
  CacheFiles owner(dir, 10, 5);
  owner.StartupScan();
  std::vector<CacheFile> files;
  ASSERT_TRUE(owner.BeginReplay(&files));  // makes the lock file
  owner.EndReplay();

  // Another user holds every lock it can get on the directory, and keeps
  // them while the owner replays.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    char verdict = 'x';
    if (::setgid(kScratchUser) == 0 && ::setuid(kScratchUser) == 0) {
      const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      const int lock = ::open((dir + "/cache.lock").c_str(), O_RDONLY);
      verdict = d >= 0 && ::flock(d, LOCK_EX | LOCK_NB) == 0 && lock < 0 ? 'h' : 'f';
    }
    (void)!::write(ready[1], &verdict, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char verdict = 0;
  ASSERT_EQ(::read(ready[0], &verdict, 1), 1);
  EXPECT_EQ(verdict, 'h') << "the other user locks the directory, and cannot open the lock file";
  EXPECT_TRUE(owner.BeginReplay(&files)) << "the turn is the owner's all the same";
  EXPECT_EQ(files.size(), 1u);
  owner.EndReplay();
  ::close(done[1]);
  ::close(ready[0]);
  ::waitpid(pid, nullptr, 0);
}

// The library's messages while it lives.
class LogCapture {
 public:
  LogCapture() { VornSetLogHandler(&LogCapture::Add, this); }
  ~LogCapture() { VornSetLogHandler(nullptr, nullptr); }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const std::string& m : messages_) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static void Add(void* self, const char* message) {
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->mu_);
    capture->messages_.push_back(message);
  }
  std::mutex mu_;
  std::vector<std::string> messages_;
};

TEST(CacheReplayTurn, ATurnThatStaysUnavailableIsLogged) {
  TempDir dir;
  WriteFile(dir.File("1.cache"), Packet());
  CacheFiles holder(dir.path(), 10, 5), waiter(dir.path(), 10, 6);
  holder.StartupScan();
  waiter.StartupScan();
  std::vector<CacheFile> files;
  ASSERT_TRUE(holder.BeginReplay(&files));
  LogCapture log;
  waiter.set_turn_report_after(std::chrono::milliseconds(0));
  EXPECT_FALSE(waiter.BeginReplay(&files));
  EXPECT_TRUE(log.Has("replay turn")) << "said";
  holder.EndReplay();
  EXPECT_TRUE(waiter.BeginReplay(&files));
  EXPECT_TRUE(log.Has("available again"));
  waiter.EndReplay();
}

// 1.cache cannot be read; 2.cache can. The first is set aside (or, when it
// cannot even be renamed, skipped), never waited for, never counted; the
// second replays.
std::string UnreadableFileIsSetAside(const std::string& dir) {
  WriteFile(dir + "/1.cache", Packet() + Packet());
  WriteFile(dir + "/2.cache", Packet());
  ::chmod((dir + "/1.cache").c_str(), 0);
  CacheFiles cache(dir, 10, 5);
  cache.StartupScan();
  std::vector<CacheFile> files;
  if (!cache.BeginReplay(&files) || files.size() != 2) return "both listed";
  uint8_t chunk[64];
  bool wait = true;
  if (cache.OpenForReplay(&files[0], chunk, sizeof chunk, &wait).is_open()) return "read at all?";
  if (wait) return "the files after it wait";
  if (!fs::exists(dir + "/1.cache.bad")) return "set aside";
  platform::File next = cache.OpenForReplay(&files[1], chunk, sizeof chunk, &wait);
  if (!next.is_open()) return "the next file replays";
  if (cache.bytes_cached() != Packet().size()) return "only the readable file counts";
  return "";
}

TEST(CacheReplay, AFileThatCannotBeReadIsSetAsideAndTheFilesAfterItGo) {
  TempDir top;
  const std::string dir = top.File("cache");
  ASSERT_TRUE(fs::create_directory(dir));
  fs::permissions(dir, fs::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_EQ(UnreadableFileIsSetAside(dir), "");
    return;
  }
  // Root reads any file: a scratch user, whose directory this is, cannot.
  fs::permissions(top.path(), fs::perms::owner_all | fs::perms::others_exec);
  ASSERT_EQ(::chown(dir.c_str(), kScratchUser, kScratchUser), 0);
  EXPECT_EQ(AsUser(kScratchUser, [&] { return UnreadableFileIsSetAside(dir); }), "");
}

TEST(CacheReplay, AnImmutableFileDoesNotHoldTheOthersBack) {
  // An immutable file opens for reading only (writing fails with EPERM, not
  // EACCES): it replays, and as it cannot be deleted it is left alone.
  TempDir dir;
  WriteFile(dir.File("1.cache"), Packet());
  WriteFile(dir.File("2.cache"), Packet());
  const int fd = ::open(dir.File("1.cache").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool made = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!made) {
    ::close(fd);
    GTEST_SKIP() << "cannot make a file immutable here (needs root and a file system that can): "
                 << std::strerror(errno);
  }
  CacheFiles cache(dir.path(), 10, 5);
  cache.StartupScan();
  std::vector<CacheFile> files;
  ASSERT_TRUE(cache.BeginReplay(&files));
  ASSERT_EQ(files.size(), 2u);
  uint8_t chunk[64];
  bool wait = true;
  platform::File first = cache.OpenForReplay(&files[0], chunk, sizeof chunk, &wait);
  EXPECT_TRUE(first.is_open());
  EXPECT_FALSE(wait);
  first.Close();
  cache.MarkDelivered(files[0]);
  platform::File second = cache.OpenForReplay(&files[1], chunk, sizeof chunk, &wait);
  EXPECT_TRUE(second.is_open());
  second.Close();
  cache.MarkDelivered(files[1]);
  cache.EndReplay();
  EXPECT_TRUE(cache.ListAndRecount().empty()) << "delivered; left alone, not sent again";
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
}

}  // namespace
}  // namespace vorn
