// The power-loss test of the store-and-forward cache. A disk keeps only what
// was flushed: a file's bytes as of its last flush, the directory's names as
// of its last flush. A model of the disk (DiskModel) stands in the platform
// file layer's flush seam and records exactly that while a writer streams
// numbered values into a caching key during an outage. At a simulated cut
// the cache directory is rebuilt as the disk could hold it, in four
// variants of what follows a file's last flushed byte:
//
//   nothing   the flushed bytes only
//   prefix    the flushed bytes and a random prefix of the bytes written after
//   zeros     the flushed bytes and zeros (the size reached the disk, the data not)
//   junk      the flushed bytes and random bytes (a write in flight)
//
// The file being filled always gets a tail in the last two (a write in flight
// when the power went). A fresh key replays each variant to a fresh server:
// every value acknowledged before the last flush of its bytes must arrive
// (at interval 0 every acknowledged value; at the default interval those
// acknowledged more than one interval before the last write began), and
// nothing that was never written may arrive. At -1 nothing is promised: the
// replay only must not fail.
//
// VORN_POWER_LOSS_FAULT=file (or =directory) plants a fault in the model:
// the last flush of a file (or of the directory) before the cut is taken
// for one that never happened, as a build that skipped it would leave the
// disk. The test must then fail.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "platform/flush_seam.h"
#include "support/dev_fixture.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "transport/cache_format.h"

namespace vorn::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::string;

// The bytes of the file open as `fd` (also one open for writing only).
Bytes ReadOpen(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Bytes out;
  if (in < 0) return out;
  char buf[65536];
  for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(in);
  return out;
}

ino_t InodeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// The regular files of the directory open as `dir_fd`: name and inode.
std::map<std::string, ino_t> Names(int dir_fd) {
  std::map<std::string, ino_t> out;
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return out;
  }
  while (const dirent* e = ::readdir(d)) {
    struct stat st {};
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      out[e->d_name] = st.st_ino;
    }
  }
  ::closedir(d);
  return out;
}

std::map<std::string, ino_t> NamesAt(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::map<std::string, ino_t> names = Names(fd);
  if (fd >= 0) ::close(fd);
  return names;
}

enum class Variant { kNothing, kPrefix, kZeros, kJunk };
const char* const kVariantNames[] = {"nothing after the flush", "a prefix", "zeros", "junk"};

// A file's bytes as of its last flush, and which flush that was.
struct Durable {
  uint64_t seq = 0;
  Bytes bytes;
};

// What the disk holds: files by an id of their own (an inode number can be
// used again once a file is gone), the bytes of each as of its last flush,
// and the directory's names as of its last flush.
class DiskModel : public platform::FlushSeam {
 public:
  enum class Fault { kNone, kFileFlush, kDirectoryFlush };

  explicit DiskModel(Fault fault) : fault_(fault) { platform::SetFlushSeam(this); }
  ~DiskModel() override { platform::SetFlushSeam(nullptr); }

  bool FlushFile(intptr_t handle, bool (*flush)(intptr_t)) override {
    const int fd = static_cast<int>(handle);
    uint64_t seq = 0, id = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      seq = ++seq_;
      id = IdOf(InodeOf(fd));
    }
    // What was written before the flush began is on the device once it
    // returns; bytes written meanwhile may not be.
    Bytes bytes = ReadOpen(fd);
    if (!flush(handle)) return false;
    std::lock_guard<std::mutex> lock(mu_);
    Durable& d = files_[id];
    if (cut_ || seq < d.seq) return true;
    undo_file_ = {id, d};
    d = Durable{seq, std::move(bytes)};
    return true;
  }

  bool FlushDirectory(intptr_t handle, bool (*flush)(intptr_t)) override {
    const std::map<std::string, ino_t> names = Names(static_cast<int>(handle));
    uint64_t seq = 0;
    std::map<std::string, uint64_t> ids;
    {
      std::lock_guard<std::mutex> lock(mu_);
      seq = ++seq_;
      for (const auto& [name, ino] : names) ids[name] = IdOf(ino);
    }
    if (!flush(handle)) return false;
    std::lock_guard<std::mutex> lock(mu_);
    if (cut_ || seq < names_seq_) return true;
    undo_names_ = names_;
    names_ = std::move(ids);
    names_seq_ = seq;
    return true;
  }

  void Created(intptr_t handle) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (cut_) return;
    const uint64_t id = ++next_id_;
    ids_[InodeOf(static_cast<int>(handle))] = id;
    files_[id] = Durable{++seq_, Bytes()};
  }

  // The power goes: nothing flushed afterwards counts. What the files in
  // `dir` hold now is where the tails of the variants come from.
  void Cut(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mu_);
    cut_ = true;
    platform::SetFlushSeam(nullptr);
    if (fault_ == Fault::kFileFlush && undo_file_.first != 0) {
      files_[undo_file_.first] = undo_file_.second;
    }
    if (fault_ == Fault::kDirectoryFlush && names_seq_ != 0) names_ = undo_names_;
    for (const auto& [name, ino] : NamesAt(dir)) {
      const int f = ::open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
      if (f >= 0) {
        now_[IdOf(ino)] = ReadOpen(f);
        ::close(f);
      }
      // Never flushed at all (interval -1): the names as the kernel may
      // have written them back by itself.
      if (names_seq_ == 0) names_[name] = IdOf(ino);
    }
  }

  // Writes the directory as the disk holds it into `dir`.
  void Rebuild(Variant variant, std::mt19937& random, const std::string& dir) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [name, id] : names_) {
      Bytes bytes = files_[id].bytes;
      const Bytes& now = now_[id];
      size_t after = now.size() > bytes.size() ? now.size() - bytes.size() : 0;
      const bool filling = name.size() > 5 && name.substr(name.size() - 5) == ".part";
      switch (variant) {
        case Variant::kNothing:
          break;
        case Variant::kPrefix:
          bytes += now.substr(bytes.size(), random() % (after + 1));
          break;
        case Variant::kZeros:
        case Variant::kJunk:
          // A write in flight into the file being filled, even one whose
          // bytes were not seen yet; no write makes a file larger than a
          // send buffer.
          if (after == 0 && filling) after = 4096;
          after = std::min<size_t>(
              after, kMaxCacheFileSize - std::min<size_t>(bytes.size(), kMaxCacheFileSize));
          if (after == 0) break;
          for (size_t n = 1 + random() % after; n > 0; --n) {
            bytes += variant == Variant::kZeros ? '\0' : static_cast<char>(random());
          }
          break;
      }
      const std::string path = dir + "/" + name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0) << path;
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    }
  }

 private:
  uint64_t IdOf(ino_t ino) {
    uint64_t& id = ids_[ino];
    if (id == 0) id = ++next_id_;
    return id;
  }

  const Fault fault_;
  std::mutex mu_;
  uint64_t seq_ = 0;
  uint64_t next_id_ = 0;
  std::map<ino_t, uint64_t> ids_;
  std::map<uint64_t, Durable> files_;
  std::map<std::string, uint64_t> names_;
  uint64_t names_seq_ = 0;
  bool cut_ = false;
  std::map<uint64_t, Bytes> now_;
  // The last flush recorded of a file (its id and what was durable before)
  // and of the directory: taken back by a planted fault.
  std::pair<uint64_t, Durable> undo_file_;
  std::map<std::string, uint64_t> undo_names_;
};

DiskModel::Fault PlantedFault() {
  const char* fault = std::getenv("VORN_POWER_LOSS_FAULT");
  if (fault != nullptr && std::strcmp(fault, "file") == 0) return DiskModel::Fault::kFileFlush;
  if (fault != nullptr && std::strcmp(fault, "directory") == 0) {
    return DiskModel::Fault::kDirectoryFlush;
  }
  return DiskModel::Fault::kNone;
}

constexpr char kPoint[] = "power";
constexpr uint32_t kBaseTime = 1600000000;

// What the writer did: how many values it handed over, and how many of them
// had been acknowledged by when.
struct Written {
  uint64_t values = 0;
  int refused = 0;
  std::vector<std::pair<Clock::time_point, uint64_t>> acknowledged;  // (when, values so far)
  Clock::time_point last_began;
};

// Streams numbered values into `key` for `duration`, `per_call` values a
// call every 2 ms: value j has time kBaseTime + j and value j.
Written Stream(uint32_t key, std::chrono::milliseconds duration, uint16_t per_call) {
  Written w;
  std::vector<NumericValue> values(per_call);
  const Clock::time_point end = Clock::now() + duration;
  while (Clock::now() < end) {
    for (uint32_t i = 0; i < per_call; ++i) {
      const uint64_t j = w.values + i;
      values[i] = NumericValue{static_cast<uint32_t>(kBaseTime + j), static_cast<double>(j), 0};
    }
    w.last_began = Clock::now();
    const int32_t rc = SendSinglePoint(key, kPoint, values.data(), per_call);
    w.values += per_call;
    if (rc == VORN_OK || rc == VORN_E_TRANSPORT) {
      w.acknowledged.emplace_back(Clock::now(), w.values);
    } else {
      ++w.refused;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return w;
}

// Values 0 .. n-1 were acknowledged before `when` (all of them: the writer
// stops at the first refusal).
uint64_t AcknowledgedBefore(const Written& w, Clock::time_point when) {
  uint64_t n = 0;
  for (const auto& [at, values] : w.acknowledged) {
    if (at < when) n = values;
  }
  return n;
}

bool Drained(const std::string& dir) {
  for (const auto& entry : NamesAt(dir)) {
    const std::string& name = entry.first;
    const bool cache = name.size() > 6 && name.substr(name.size() - 6) == ".cache";
    if (cache || name.find(".cache.part") != std::string::npos) return false;
  }
  return true;
}

struct Arrived {
  uint64_t missing = 0;    // of the values that must arrive
  uint64_t strangers = 0;  // never written, or not as written
};

Arrived Count(dev::DevServer& server, uint64_t must, uint64_t written) {
  std::vector<uint8_t> seen(must, 0);
  Arrived a;
  server.store().Locked([&](dev::StoreData& d) {
    auto it = d.points.find(kPoint);
    if (it == d.points.end()) return 0;
    for (const dev::ValueRecord& r : it->second.history) {
      const double v = r.value;
      const uint64_t j = static_cast<uint64_t>(v);
      if (v < 0 || static_cast<double>(j) != v || j >= written || r.time != kBaseTime + j) {
        ++a.strangers;
      } else if (j < must) {
        seen[j] = 1;
      }
    }
    return 0;
  });
  for (uint8_t s : seen) a.missing += s == 0;
  return a;
}

// One outage at sync interval `interval_ms`, cut after `duration`, replayed
// in each variant.
void OutageAndCut(int32_t interval_ms, std::chrono::milliseconds duration) {
  dev::Options options;
  options.max_store_bytes = UINT64_MAX;
  RestartableServer server(options);
  ASSERT_TRUE(server.Start());
  TempDir dir;
  DiskModel disk(PlantedFault());

  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 1000), VORN_OK);
  ASSERT_EQ(VornSetCacheSync(key, interval_ms), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);
  server.Stop();
  // The loss is noticed at the next use of the connection.
  PerformanceInfo counters[8];
  int32_t count = 0;
  ASSERT_TRUE(WaitUntil([&] { return PerformanceCheck(key, counters, 8, &count) != VORN_OK; }));
  // Where every write waits for the device, larger writes: files still fill
  // up and are renamed within the outage.
  const Written w = Stream(key, duration, interval_ms == 0 ? 1000 : 200);
  disk.Cut(dir.path());
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  EXPECT_EQ(w.refused, 0);

  uint64_t must = 0;
  if (interval_ms == 0) must = w.acknowledged.empty() ? 0 : w.acknowledged.back().second;
  if (interval_ms > 0) {
    must = AcknowledgedBefore(w, w.last_began - std::chrono::milliseconds(interval_ms + 50));
  }
  std::mt19937 random(static_cast<uint32_t>(interval_ms + 1000));
  for (Variant v : {Variant::kNothing, Variant::kPrefix, Variant::kZeros, Variant::kJunk}) {
    const char* name = kVariantNames[static_cast<int>(v)];
    SCOPED_TRACE(name);
    TempDir rebuilt;
    disk.Rebuild(v, random, rebuilt.path());
    std::unique_ptr<dev::DevServer> fresh = StartDevServer(options);
    ASSERT_NE(fresh, nullptr);
    uint32_t replayer = 0;
    ASSERT_EQ(InitCommunicationKey(&replayer, 1, rebuilt.path().c_str(), 1000), VORN_OK);
    ASSERT_EQ(ConnectToServer(replayer, "127.0.0.1", fresh->port()), VORN_OK);
    EXPECT_TRUE(WaitUntil([&] { return Drained(rebuilt.path()); }, std::chrono::seconds(60)));
    EXPECT_EQ(DisposeKey(replayer), VORN_OK);
    const Arrived a = Count(*fresh, must, w.values);
    EXPECT_EQ(a.missing, 0u) << "of " << must << " values that must arrive";
    EXPECT_EQ(a.strangers, 0u);
    std::printf(
        "interval %d, %s: %llu of %llu acknowledged values must arrive, %llu missing\n",
        interval_ms, name, static_cast<unsigned long long>(must),
        static_cast<unsigned long long>(w.acknowledged.empty() ? 0 : w.acknowledged.back().second),
        static_cast<unsigned long long>(a.missing));
  }
}

TEST(PowerLoss, EveryAcknowledgedValueReplaysAtIntervalZero) {
  VornSetLogHandler(nullptr, nullptr);
  OutageAndCut(0, std::chrono::milliseconds(1500));
}

TEST(PowerLoss, ValuesOlderThanTheIntervalReplayAtTheDefault) {
  VornSetLogHandler(nullptr, nullptr);
  OutageAndCut(1000, std::chrono::milliseconds(2500));
}

TEST(PowerLoss, ReplayDoesNotFailWithoutFlushes) {
  VornSetLogHandler(nullptr, nullptr);
  OutageAndCut(-1, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace vorn::testing
