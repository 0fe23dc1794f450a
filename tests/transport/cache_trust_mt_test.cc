// The cache directory as outside input, against the in-process devserver:
// files that are not whole streamed writes are set aside and never sent,
// links and other users' files are left alone, and SendData takes whole
// streamed writes only. Afterwards the proxy writes and reads in step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "support/dev_fixture.h"
#include "support/os.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "transport/cache_files.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Each value's time is this base plus the value's own index, so a value and its time always move
// together; every test uses the same base.
constexpr uint32_t kBaseTime = 1700000000;

// One streamed single-point write of values first .. first+n-1.
std::vector<uint8_t> Values(const std::string& point, uint32_t first, uint32_t n) {
  // The body is the point name, then for each value a U32 time, an F64 equal to the index and a
  // U16 zero. For example, Values("p", 3, 3) carries the values 3, 4 and 5 at base+3 through
  // base+5.
  std::vector<uint8_t> body = BuildBody([&](WireWriter& w) {
    w.Str(point);
    for (uint32_t i = first; i < first + n; ++i) {
      w.U32(kBaseTime + i);
      w.F64(i);
      w.U16(0);
    }
  });
  // The value count is cast to 16 bits for the header, so n must stay below 65536; the largest
  // call here is 1000.
  return MakePacket(static_cast<uint8_t>(Cmd::kSendSinglePoint), static_cast<uint16_t>(n), 0, 0,
                    body, 0);
}

// A read request, not a streamed write: the tests use it as the foreign packet that both replay
// and SendData must refuse.
std::vector<uint8_t> ReadRequest(const std::string& point) {
  return MakePacket(static_cast<uint8_t>(Cmd::kGetRTValue), 1, 0, 0,
                    BuildBody([&](WireWriter& w) { w.Str(point); }), 1);
}

// Written private to the user, as the library writes its files.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The mode is narrowed after the write, when the file exists. 0600 is what
  // FilesArePrivateToTheUser expects of the library's own files, so a file looks foreign only
  // where a test changes it on purpose.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// If the file is missing, this returns an empty vector rather than failing, so a comparison with
// expected bytes fails cleanly.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Only an exact ".cache" extension counts: "2.cache.bad" ends in ".bad" and a ".cache.part" file
// ends in ".part". Waiting on this therefore means every finished file has been replayed or set
// aside.
bool NoCacheFileLeft(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".cache") return false;
  }
  return true;
}

// Reads the dev server's history under its store lock, in stored order. A point never written
// gives an empty vector, which the tests read as "never sent".
std::vector<double> History(dev::DevServer& server, const std::string& point) {
  return server.store().Locked([&](dev::StoreData& d) {
    std::vector<double> out;
    auto it = d.points.find(point);
    if (it != d.points.end()) {
      for (const auto& r : it->second.history) out.push_back(r.value);
    }
    return out;
  });
}

// The library's messages while it lives.
class LogCapture {
 public:
  // The handler is set at construction and cleared at destruction, so no message reaches a freed
  // capture. Each loop case builds its own capture, so its messages belong to that case alone.
  LogCapture() { VornSetLogHandler(&LogCapture::Add, this); }
  ~LogCapture() { VornSetLogHandler(nullptr, nullptr); }
  bool Has(const std::string& part) { return Count(part) > 0; }
  // Counts messages that contain the part, not occurrences. Add can run on a library thread, so
  // both sides take mu_.
  size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    for (const std::string& m : messages_) n += m.find(part) != std::string::npos;
    return n;
  }

 private:
  // self is the pointer given to VornSetLogHandler at registration.
  static void Add(void* self, const char* message) {
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->mu_);
    capture->messages_.push_back(message);
  }
  std::mutex mu_;
  std::vector<std::string> messages_;
};

// EXPECT rather than ASSERT, because a helper that returns a value cannot ASSERT. A failure is
// recorded, and the key may stay 0.
uint32_t ConnectCaching(const std::string& dir, uint16_t port) {
  uint32_t key = 0;
  EXPECT_EQ(InitCommunicationKey(&key, 1, dir.c_str(), 10), VORN_OK);
  EXPECT_EQ(ConnectToServer(key, "127.0.0.1", port), VORN_OK);
  return key;
}

// A write, then a read of the same point: both answered, and the read's
// answer is its own (nothing before it put the answers out of step).
void ExpectWritesAndReadsInStep(uint32_t key, uint32_t value) {
  // The tests pass the value that follows the ones already replayed: after files holding 0..5 they
  // write 6, so the history reads in one unbroken run.
  std::vector<uint8_t> write = Values("p", value, 1);
  EXPECT_EQ(SendData(key, write.data(), static_cast<uint32_t>(write.size())), VORN_OK);
  NumericValue v{};
  EXPECT_EQ(GetRTValue(key, "p", &v), VORN_OK);
  double got = v.value;  // a packed field: copied, not bound to a reference
  EXPECT_EQ(got, value);
}

// Files 1 and 3 are valid and bracket the bad file 2. The history 0..6 shows that the two were
// replayed in number order around it, and that the live write came last.
TEST(CacheReplayCheck, FilesThatAreNotWholeStreamedWritesAreSetAsideAndNeverSent) {
  std::vector<uint8_t> wrong_mark = Values("q", 0, 1);
  // The second packet is damaged while the first is whole, so the history of "q" staying empty
  // shows the whole file is set aside, not just its bad packet.
  wrong_mark[1] = 0;
  std::vector<uint8_t> short_length = Values("q", 0, 1);
  // The two bytes at offset 8 are overwritten with 11; the case name calls this a length below 12.
  short_length[8] = 11;
  short_length[9] = 0;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"zero-filled", std::vector<uint8_t>(8192, 0)},
      {"request inside", Concat({Values("q", 0, 1), ReadRequest("p"), Values("q", 1, 1)})},
      {"wrong mark", Concat({Values("q", 0, 1), wrong_mark})},
      {"length below 12", short_length},
  };
  // Each case gets a fresh server, directory and log, so the counters and histories checked below
  // come from that case only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::unique_ptr<dev::DevServer> server = StartDevServer();
    ASSERT_NE(server, nullptr);
    TempDir dir;
    WriteBytes(dir.File("1.cache"), Values("p", 0, 3));
    WriteBytes(dir.File("2.cache"), c.bytes);
    WriteBytes(dir.File("3.cache"), Values("p", 3, 3));
    uint32_t key = ConnectCaching(dir.path(), server->port());
    ASSERT_TRUE(WaitUntil([&] { return NoCacheFileLeft(dir.path()); }));
    // The file is set aside by a rename to ".cache.bad" with its bytes unchanged.
    EXPECT_EQ(ReadBytes(dir.File("2.cache.bad")), c.bytes) << "set aside unchanged";
    EXPECT_TRUE(log.Has(dir.File("2.cache"))) << "reported";
    ExpectWritesAndReadsInStep(key, 6);
    EXPECT_EQ(History(*server, "p"), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(History(*server, "q").empty()) << "nothing of the file was sent";
    dev::CounterSnapshot counters = server->counters();
    // One connection and no malformed packets: the bad file never reached the server and caused no
    // reconnect.
    EXPECT_EQ(counters.connections_accepted, 1u);
    EXPECT_EQ(counters.malformed_packets, 0u);
    EXPECT_EQ(DisposeKey(key), VORN_OK);
  }
}

TEST(CacheReplayTrust, LinksAndOtherUsersFilesAreNeitherSentNorTouched) {
  struct Case {
    const char* name;
    bool needs_root;  // to give a file to another user
  } cases[] = {{"symbolic link", false}, {"another user's file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // continue rather than GTEST_SKIP, so the link case still runs without root.
    if (c.needs_root && ::geteuid() != 0) {
      GTEST_LOG_(INFO) << "skipped: only root can give a file to another user";
      continue;
    }
    LogCapture log;
    std::unique_ptr<dev::DevServer> server = StartDevServer();
    ASSERT_NE(server, nullptr);
    TempDir dir, elsewhere;
    std::vector<uint8_t> secret = Values("secret", 0, 1);
    std::string target = elsewhere.File("target");
    WriteBytes(target, secret);
    if (c.needs_root) {
      WriteBytes(dir.File("5.cache"), secret);
      // Gives the file a uid and gid other than the test's own; only root may do so.
      ASSERT_EQ(::chown(dir.File("5.cache").c_str(), 65534, 65534), 0);
    } else {
      // The link leads out of the cache directory to a file holding a valid packet, so replaying
      // through it would show up as history of "secret".
      fs::create_symlink(target, dir.File("5.cache"));
    }
    WriteBytes(dir.File("9.cache"), Values("p", 0, 1));
    uint32_t key = ConnectCaching(dir.path(), server->port());
    // 9 is replayed after 5 would have been.
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(dir.File("9.cache")); }));
    ExpectWritesAndReadsInStep(key, 1);
    // 5.cache is still there, as a link or a file: it was neither renamed aside nor deleted.
    EXPECT_TRUE(fs::is_symlink(dir.File("5.cache")) || fs::is_regular_file(dir.File("5.cache")));
    // Whatever the link leads to stays as it was.
    EXPECT_EQ(ReadBytes(target), secret);
    EXPECT_TRUE(History(*server, "secret").empty());
    if (c.needs_root) {
      // Only the root case checks the log here.
      EXPECT_TRUE(log.Has("1 cache files belong to another user: left alone"));
    }
    EXPECT_EQ(DisposeKey(key), VORN_OK);
  }
}

TEST(CacheReplayTrust, FilesOthersCouldHaveWrittenAreSetAsideAndNeverSent) {
  // Another user who may write a cache file can put any packet in it (here
  // one for the point "injected"); one who may read it can hold its lock.
  struct Case {
    const char* name;
    fs::perms mode;
    bool second_name;
    const char* logged;
  } cases[] = {
      {"world-writable",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
           fs::perms::others_write,
       false, "are open to group or others: set aside"},
      {"group-readable", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
       false, "are open to group or others: set aside"},
      {"others-readable", fs::perms::owner_read | fs::perms::others_read, false,
       "are open to group or others: set aside"},
      {"a second name elsewhere", fs::perms::owner_read | fs::perms::owner_write, true,
       "have more than one name (hard links): set aside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::unique_ptr<dev::DevServer> server = StartDevServer();
    ASSERT_NE(server, nullptr);
    TempDir dir, elsewhere;
    WriteBytes(dir.File("1.cache"), Values("p", 0, 3));
    WriteBytes(dir.File("2.cache"), Values("injected", 0, 1));
    // Replaces the 0600 that WriteBytes set. The "others-readable" mode even lacks owner write and
    // is still set aside.
    fs::permissions(dir.File("2.cache"), c.mode);
    // A second name elsewhere raises the file's link count to 2 while its mode stays private.
    if (c.second_name) fs::create_hard_link(dir.File("2.cache"), elsewhere.File("other-name"));
    WriteBytes(dir.File("3.cache"), Values("p", 3, 3));
    uint32_t key = ConnectCaching(dir.path(), server->port());
    ASSERT_TRUE(WaitUntil([&] { return NoCacheFileLeft(dir.path()); }));
    EXPECT_EQ(ReadBytes(dir.File("2.cache.bad")), Values("injected", 0, 1)) << "set aside";
    EXPECT_TRUE(log.Has(std::string("1 cache files ") + c.logged));
    ExpectWritesAndReadsInStep(key, 6);
    EXPECT_EQ(History(*server, "p"), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(History(*server, "injected").empty());
    EXPECT_EQ(DisposeKey(key), VORN_OK);
  }
}

TEST(CacheReplayTrust, ADirectoryOthersControlIsNotUsed) {
  struct Case {
    const char* name;
    const char* logged;
    bool needs_root;
    const char* mend;  // what the refused write's account says to do
  } cases[] = {
      {"another user's", "belongs to another user: not used", true,
       "name a directory this user owns"},
      {"group-writable", "is writable by group or others: not used", false,
       "let only its owner write to it (chmod go-w on it)"},
      {"others-writable", "is writable by group or others: not used", false,
       "let only its owner write to it (chmod go-w on it)"},
      {"sticky and world-writable", "is writable by group or others: not used", false,
       "let only its owner write to it (chmod go-w on it)"},
      {"a symbolic link to the user's own", "is not a directory (or is a link to one): not used",
       false, "name a directory itself, not a link to one"},
      {"a symbolic link named with a separator at its end",
       "is not a directory (or is a link to one): not used", false,
       "name a directory itself, not a link to one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) {
      GTEST_LOG_(INFO) << "skipped: only root can give a directory to another user";
      continue;
    }
    LogCapture log;
    std::unique_ptr<dev::DevServer> server = StartDevServer();
    ASSERT_NE(server, nullptr);
    TempDir parent;
    // dir starts as the real directory and is replaced by a link's name in the two link cases.
    std::string real = parent.File("real"), dir = real;
    ASSERT_TRUE(fs::create_directory(real));
    fs::permissions(real, fs::perms::owner_all);
    WriteBytes(real + "/9.cache", Values("q", 0, 1));
    if (std::string(c.name) == "another user's") {
      ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    } else if (std::string(c.name) == "group-writable") {
      fs::permissions(real, fs::perms::owner_all | fs::perms::group_all);
    } else if (std::string(c.name) == "others-writable") {
      fs::permissions(real, fs::perms::owner_all | fs::perms::others_all);
    } else if (std::string(c.name) == "sticky and world-writable") {
      // all plus the sticky bit is mode 01777; the sticky bit does not make others' write access
      // acceptable.
      fs::permissions(real, fs::perms::all | fs::perms::sticky_bit);
    } else {
      dir = parent.File("link");
      fs::create_directory_symlink(real, dir);
      // With a trailing separator, resolving the name follows the link to the real directory; the
      // case expects even that form to be refused.
      if (std::string(c.name).find("separator") != std::string::npos) dir += "/";
    }
    uint32_t key = ConnectCaching(dir, server->port());
    EXPECT_TRUE(log.Has("cache directory " + dir + " " + c.logged)) << "said once, with why";
    // The key works as without a cache: its file holds no write back, and
    // is never sent.
    ExpectWritesAndReadsInStep(key, 1);
    // The refused directory's 9.cache is never replayed.
    EXPECT_TRUE(History(*server, "q").empty());
    // Away from the server, what the send buffer cannot hold is refused,
    // never written there.
    server.reset();
    // rc starts at VORN_E_TRANSPORT so the loop is entered. The loop keeps sending while calls are
    // buffered or answered with a transport error, up to 1000 times, and stops at the first other
    // code, which must be VORN_E_NOT_KEPT.
    std::vector<uint8_t> packet = Values("p", 2, 1000);
    int32_t rc = VORN_E_TRANSPORT;
    for (int i = 0; i < 1000 && (rc == VORN_OK || rc == VORN_E_TRANSPORT); ++i) {
      rc = SendData(key, packet.data(), static_cast<uint32_t>(packet.size()));
    }
    EXPECT_EQ(rc, VORN_E_NOT_KEPT);
    // The caller learns why, and how to mend it, whatever the log shows.
    const std::string account = VornLastErrorText();
    // rfind(..., 0) == 0 means the account begins with the logged reason.
    EXPECT_EQ(account.rfind("cache directory " + dir + " " + c.logged, 0), 0u) << account;
    EXPECT_TRUE(account.ends_with(std::string("; to use it, ") + c.mend)) << account;
    // The reason is logged exactly once across connect and every refused write.
    EXPECT_EQ(log.Count("cache directory " + dir + " "), 1u);
    EXPECT_EQ(DisposeKey(key), VORN_OK);
    // Nothing was written into the refused directory, and nothing was taken from it: it still
    // holds only 9.cache.
    EXPECT_TRUE(fs::exists(real + "/9.cache"));
    EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 1);
  }
}

// The directory does not exist before connect; the rename below succeeds only because connecting
// created it.
TEST(CacheReplayTrust, TheDirectoryOpenedAtConnectIsTheOneUsedWhateverTheNameBecomes) {
  // After connect the directory's name is swapped for a link to another
  // directory: the key goes on with the directory it opened, and never
  // replays or deletes what the link leads to.
  std::unique_ptr<dev::DevServer> server = StartDevServer();
  ASSERT_NE(server, nullptr);
  TempDir parent, other;
  std::string dir = parent.File("cache");
  uint32_t key = ConnectCaching(dir, server->port());
  ExpectWritesAndReadsInStep(key, 1);
  fs::rename(dir, parent.File("moved"));
  fs::create_directory_symlink(other.path(), dir);
  WriteBytes(other.File("5.cache"), Values("secret", 0, 1));
  // This file lies in the directory the key opened, now under another name. Its replay, and 2
  // landing between 1 and 3, show that the key still uses that directory.
  WriteBytes(parent.File("moved/6.cache"), Values("p", 2, 1));
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(parent.File("moved/6.cache")); }));
  ExpectWritesAndReadsInStep(key, 3);
  EXPECT_EQ(History(*server, "p"), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(History(*server, "secret").empty());
  // What the link leads to is neither replayed nor deleted.
  EXPECT_TRUE(fs::exists(other.File("5.cache")));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST(CacheFiles, ManySkippedEntriesAreReportedOncePerKindAndListedOnlyAfterAChange) {
  // A directory crowded with entries that are not the user's cache files:
  // each kind is reported once, with its count, and an unchanged directory
  // is not listed again however often it is asked about.
  constexpr int kEach = 2000;
  LogCapture log;
  TempDir dir, elsewhere;
  WriteBytes(elsewhere.File("target"), Values("p", 0, 1));
  for (int i = 0; i < kEach; ++i) {
    // 2000 links named as cache files, the first kind of skipped entry.
    fs::create_symlink(elsewhere.File("target"), dir.File(std::to_string(i) + ".cache"));
  }
  const bool root = ::geteuid() == 0;
  // root in the condition skips the whole loop without root, since only root can hand a file to
  // another user.
  for (int i = 0; root && i < kEach; ++i) {
    std::string name = dir.File(std::to_string(kEach + i) + ".cache");
    WriteBytes(name, Values("p", 0, 1));
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
  }
  CacheFiles cache(dir.path(), 100, 1);
  cache.StartupScan();
  // The change time is set once after the scan and never again, so every later check sees the same
  // unchanged directory.
  ASSERT_TRUE(SetDirectoryChangeTime(dir.path(), platform::WallClock().sec - 60, 123));
  EXPECT_FALSE(cache.AnyFile());
  const uint64_t listed = cache.listings();
  for (int pass = 0; pass < 20; ++pass) {
    // Each pass sleeps past kRecheckInterval, so every AnyFile is due for a recheck; twenty of
    // them must bring no new listing.
    std::this_thread::sleep_for(kRecheckInterval + std::chrono::milliseconds(2));
    ASSERT_FALSE(cache.AnyFile());
  }
  EXPECT_EQ(cache.listings(), listed);
  // One message per kind, carrying the count of 2000, not one message per entry.
  EXPECT_EQ(log.Count("not regular files"), 1u);
  EXPECT_TRUE(log.Has(std::to_string(kEach) + " cache files are not regular files"));
  if (root) {
    EXPECT_EQ(log.Count("belong to another user"), 1u);
    EXPECT_TRUE(log.Has(std::to_string(kEach) + " cache files belong to another user"));
  }
}

TEST(SendDataCheck, TakesWholeStreamedWritesOnly) {
  std::unique_ptr<dev::DevServer> server = StartDevServer();
  ASSERT_NE(server, nullptr);
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server->port()), VORN_OK);
  ExpectWritesAndReadsInStep(key, 1);
  // Dropping the last byte leaves the packet shorter than a whole write.
  std::vector<uint8_t> cut = Values("p", 0, 2);
  cut.pop_back();
  // The inputs are a request alone, a whole write followed by a request, a cut write, and zeros.
  // The second shows that the buffer is refused as a whole.
  for (const std::vector<uint8_t>& bytes :
       {ReadRequest("p"), Concat({Values("p", 7, 1), ReadRequest("p")}), cut,
        std::vector<uint8_t>(64, 0)}) {
    EXPECT_EQ(SendData(key, bytes.data(), static_cast<uint32_t>(bytes.size())),
              VORN_E_INVALID_ARGUMENT);
  }
  ExpectWritesAndReadsInStep(key, 2);
  // 7 is absent: the write in the mixed buffer was not sent either.
  EXPECT_EQ(History(*server, "p"), (std::vector<double>{1, 2}));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST(CacheFiles, FilesArePrivateToTheUser) {
  TempDir dir;
  std::string sub = dir.path() + "/cache";
  CacheFiles cache(sub, 100, 1);
  cache.StartupScan();
  const uint8_t bytes[] = {1};
  // The subdirectory does not exist beforehand, so this call creates both it and file 1.
  ASSERT_TRUE(cache.Spill(bytes, 1, false));
  struct stat st {};
  ASSERT_EQ(::stat(sub.c_str(), &st), 0);
  // The mask drops the file-type bits and the setuid, setgid and sticky bits, leaving the
  // permission bits alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(CacheFilePath(sub, 1).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace vorn::testing
