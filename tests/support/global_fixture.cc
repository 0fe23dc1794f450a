/*
 * Scripted devserver handlers for tests of the global-connection API, plus wire helpers.
 * RealtimeScript and HistoryScript register lambdas that capture this, so a script must outlive
 * the server running them. Each handler records its request under mu_ and notifies changed_, which
 * WaitForListReads and WaitForMatrices block on. Tests stage answers with Set, SetImage, Add and
 * AddImage, and switch to error replies with FailWith. They then read back what arrived through
 * getters that return copies. The decode and body helpers use the same layout the handlers write:
 * a 32-bit time, a 64-bit value and a 16-bit status.
 */
#include "support/global_fixture.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "global/global_connection.h"

namespace vorn::testing {

std::unique_ptr<dev::DevServer> StartDevServerWith(
    const std::function<void(dev::HandlerTable&)>& setup, dev::Options options) {
  auto server = std::make_unique<dev::DevServer>(std::move(options));
  // setup runs before Start, so any replaced handlers are in place before a client can connect.
  setup(server->handlers());
  std::string error;
  if (!server->Start(&error)) {
    ADD_FAILURE() << "devserver did not start: " << error;
    return nullptr;
  }
  return server;
}

void RealtimeScript::Install(dev::HandlerTable& table) {
  table.Register(Cmd::kGetRTValue, [this](dev::Session&, const dev::Request& req, dev::Reply& reply) {
    WireReader r = req.reader();
    const std::string name(r.Str());
    std::chrono::milliseconds stall;
    NumericValue v;
    int16_t status;
    {
      std::lock_guard<std::mutex> lock(mu_);
      single_reads_.push_back(name);
      // The read is logged before the failure or stall is applied, so a failed or held request
      // still shows up in SingleReads.
      changed_.notify_all();
      stall = stall_;
      status = fail_status_;
      v = ValueOf(name);
    }
    if (stall.count() > 0) std::this_thread::sleep_for(stall);
    // A nonzero status replaces the whole answer, but the request stays recorded.
    if (status != 0) return reply.Fail(status);
    WireWriter& w = reply.body();
    w.U32(v.time);
    w.F64(v.value);
    w.U16(v.status);
  });
  table.Register(Cmd::kGetRTValueList, [this](dev::Session&, const dev::Request& req, dev::Reply& reply) {
    WireReader r = req.reader();
    std::vector<std::string> names;
    for (uint16_t i = 0; i < req.header.count; ++i) names.emplace_back(r.Str());
    std::lock_guard<std::mutex> lock(mu_);
    list_reads_.push_back(names);
    changed_.notify_all();
    if (fail_status_ != 0) return reply.Fail(fail_status_);
    // One packet whose count equals the number of names, holding one record per name in request
    // order. An unknown name yields a zero record through ValueOf.
    WireWriter& w = reply.NewPacket(0, static_cast<uint16_t>(names.size()));
    for (const std::string& name : names) {
      NumericValue v = ValueOf(name);
      w.U32(v.time);
      w.F64(v.value);
      w.U16(v.status);
    }
  });
  table.Register(Cmd::kGetImageRTValue, [this](dev::Session&, const dev::Request& req, dev::Reply& reply) {
    WireReader r = req.reader();
    const std::string name(r.Str());
    std::lock_guard<std::mutex> lock(mu_);
    // Image reads are logged together with single reads, so SingleReads mixes GetRTValue and
    // GetImageRTValue names.
    single_reads_.push_back(name);
    changed_.notify_all();
    if (fail_status_ != 0) return reply.Fail(fail_status_);
    // operator[] inserts an empty Image for an unknown name, which then answers time 0, no data
    // and status 0.
    const Image& image = images_[name];
    WireWriter& w = reply.body();
    w.U32(image.time);
    // The data goes out as a 16-bit length followed by the bytes themselves.
    w.U16(static_cast<uint16_t>(image.data.size()));
    w.Bytes(image.data.data(), image.data.size());
    w.U16(image.status);
  });
}

void RealtimeScript::SetImage(const std::string& name, uint32_t time, std::vector<uint8_t> data,
                              uint16_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  images_[name] = Image{time, std::move(data), status};
}

// The caller must hold mu_. find is used instead of operator[], so a read never adds a name to
// values_.
NumericValue RealtimeScript::ValueOf(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? NumericValue{} : it->second;
}

void RealtimeScript::Set(const std::string& name, NumericValue value) {
  std::lock_guard<std::mutex> lock(mu_);
  values_[name] = value;
}

void RealtimeScript::FailWith(int16_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  fail_status_ = status;
}

void RealtimeScript::StallSingleReads(std::chrono::milliseconds duration) {
  std::lock_guard<std::mutex> lock(mu_);
  stall_ = duration;
}

std::vector<std::string> RealtimeScript::SingleReads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return single_reads_;
}

std::vector<std::vector<std::string>> RealtimeScript::ListReads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return list_reads_;
}

bool RealtimeScript::WaitForListReads(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate is checked before any waiting, so reads already recorded count. False means
  // fewer than n arrived within the timeout.
  return changed_.wait_for(lock, timeout, [&] { return list_reads_.size() >= n; });
}

namespace {

constexpr size_t kRecordsPerBlock = 1000;
// Wire size of one numeric record: 4-byte time + 2-byte status + 18-byte text value = 24.
constexpr size_t kNumericWireRecord = 24;
// Wire size of one image record: time (4) and status (2), then VORN_IMAGE_SIZE data bytes, then
// zero padding up to this size.
constexpr size_t kImageWireRecord = 10008;

// A plain history block (type 4) of numeric wire records.
void NumericBlock(dev::Reply& reply, const std::vector<NumericValue>& records, size_t first,
                  size_t n) {
  // Each block is its own packet with count 0. Its head is type 4, the record count, four zero
  // bytes and the records' byte length; for example, 1000 records give 24000.
  WireWriter& w = reply.NewPacket(0, 0);
  w.U8(4);
  w.U32(static_cast<uint32_t>(n));
  w.Zeros(4);
  w.U16(static_cast<uint16_t>(n * kNumericWireRecord));
  for (size_t i = first; i < first + n; ++i) {
    // The value travels as %.10g text zero-padded to 18 bytes, so 3.5 becomes "3.5" followed by 15
    // zero bytes. snprintf cuts longer text and always leaves a terminator.
    char text[18] = {};
    std::snprintf(text, sizeof text, "%.10g", records[i].value);
    w.I32(static_cast<int32_t>(records[i].time));
    w.U16(records[i].status);
    w.Bytes(text, sizeof text);
  }
}

}  // namespace

void HistoryScript::Install(dev::HandlerTable& table) {
  auto range = [this](dev::Session&, const dev::Request& req, dev::Reply& reply) {
    WireReader r = req.reader();
    Query q;
    q.command = req.header.command;
    q.name = std::string(r.Str());
    q.start = r.I32();
    q.end = r.I32();
    // Only GetHistSnap carries an interval after the range; every other command leaves it at 0.
    if (q.command == static_cast<uint8_t>(Cmd::kGetHistSnap)) q.interval = r.I32();
    std::lock_guard<std::mutex> lock(mu_);
    queries_.push_back(q);
    changed_.notify_all();
    if (fail_status_ != 0) return reply.Fail(fail_status_);
    // Image history answers one packet per matching record, each a type-4 block of one record with
    // a zero length field.
    if (q.command == static_cast<uint8_t>(Cmd::kGetImageHist)) {
      for (const ImageRecord& rec : images_[q.name]) {
        // Times are compared as signed 32-bit values, like the request's start and end. Both
        // bounds are inclusive.
        if (static_cast<int32_t>(rec.time) < q.start || static_cast<int32_t>(rec.time) > q.end) {
          continue;
        }
        WireWriter& w = reply.NewPacket(0, 0);
        w.U8(4);
        w.U32(1);
        w.Zeros(4);
        w.U16(0);
        w.I32(static_cast<int32_t>(rec.time));
        w.U16(rec.status);
        std::vector<uint8_t> data(VORN_IMAGE_SIZE, rec.fill);
        w.Bytes(data.data(), data.size());
        // Pads the record to kImageWireRecord bytes after time and status (6 bytes) and the data.
        w.Zeros(kImageWireRecord - 6 - VORN_IMAGE_SIZE);
      }
      return;
    }
    std::vector<NumericValue> in_range;
    for (const NumericValue& v : numeric_[q.name]) {
      if (static_cast<int32_t>(v.time) >= q.start && static_cast<int32_t>(v.time) <= q.end) {
        in_range.push_back(v);
      }
    }
    // Matching records go out in blocks of at most 1000, so 2500 records give blocks of 1000, 1000
    // and 500. No matching records means no block is written.
    for (size_t first = 0; first < in_range.size(); first += kRecordsPerBlock) {
      NumericBlock(reply, in_range, first, std::min(kRecordsPerBlock, in_range.size() - first));
    }
  };
  table.Register(Cmd::kGetHistRaw, range);
  table.Register(Cmd::kGetHistSnap, range);
  table.Register(Cmd::kGetImageHist, range);
  table.Register(Cmd::kGetHistMatrix, [this](dev::Session&, const dev::Request& req, dev::Reply& reply) {
    WireReader r = req.reader();
    const int32_t time = r.I32();
    std::vector<std::string> names;
    for (uint16_t i = 0; i < req.header.count; ++i) names.emplace_back(r.Str());
    std::lock_guard<std::mutex> lock(mu_);
    matrices_.emplace_back(time, names);
    changed_.notify_all();
    if (fail_status_ != 0) return reply.Fail(fail_status_);
    WireWriter& w = reply.NewPacket(0, static_cast<uint16_t>(names.size()));
    for (const std::string& name : names) {
      NumericValue latest{};
      // Records are scanned in insertion order and the last one at or before the time wins. A name
      // with no such record answers zeros.
      for (const NumericValue& v : numeric_[name]) {
        if (static_cast<int32_t>(v.time) <= time) latest = v;
      }
      w.U32(latest.time);
      w.F64(latest.value);
      w.U16(latest.status);
    }
  });
  table.Register(Cmd::kUpdatePointData, [this](dev::Session&, const dev::Request& req, dev::Reply& reply) {
    WireReader r = req.reader();
    std::pair<std::string, std::vector<NumericValue>> update;
    update.first = std::string(r.Str());
    for (uint16_t i = 0; i < req.header.count; ++i) {
      NumericValue v;
      v.time = r.U32();
      v.value = r.F64();
      v.status = r.U16();
      update.second.push_back(v);
    }
    std::lock_guard<std::mutex> lock(mu_);
    updates_.push_back(update);
    changed_.notify_all();
    // The update is recorded even when failing. Without a failure, nothing is written to the
    // reply.
    if (fail_status_ != 0) reply.Fail(fail_status_);
  });
}

void HistoryScript::Add(const std::string& name, NumericValue value) {
  std::lock_guard<std::mutex> lock(mu_);
  numeric_[name].push_back(value);
}

void HistoryScript::AddImage(const std::string& name, uint32_t time, uint8_t fill,
                             uint16_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  images_[name].push_back(ImageRecord{time, fill, status});
}

void HistoryScript::FailWith(int16_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  fail_status_ = status;
}

std::vector<HistoryScript::Query> HistoryScript::Queries() const {
  std::lock_guard<std::mutex> lock(mu_);
  return queries_;
}

std::vector<std::pair<int32_t, std::vector<std::string>>> HistoryScript::Matrices() const {
  std::lock_guard<std::mutex> lock(mu_);
  return matrices_;
}

std::vector<std::pair<std::string, std::vector<NumericValue>>> HistoryScript::Updates() const {
  std::lock_guard<std::mutex> lock(mu_);
  return updates_;
}

bool HistoryScript::WaitForMatrices(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return matrices_.size() >= n; });
}

bool ConnectGlobal(const ConfigDir& dir, uint16_t port, uint16_t redundant_port) {
  dir.WriteServers(port, redundant_port);
  ::testing::internal::CaptureStdout();
  const bool connected = global::EnsureGlobalConnection();
  ::testing::internal::GetCapturedStdout();
  return connected;
}

std::vector<WireMultiPoint> DecodeMultiPoints(const Packet& packet) {
  std::vector<WireMultiPoint> out;
  WireReader r(packet.body.data(), packet.body.size());
  // The header count decides how many records are read. The expectation then checks that those
  // records used up the body exactly.
  for (uint16_t i = 0; i < packet.header.count; ++i) {
    WireMultiPoint p;
    p.name = std::string(r.Str());
    p.value.time = r.U32();
    p.value.value = r.F64();
    p.value.status = r.U16();
    out.push_back(p);
  }
  EXPECT_TRUE(r.ok() && r.remaining() == 0) << "malformed SendMultiPoint body";
  return out;
}

std::vector<std::string> DecodeNames(const std::vector<uint8_t>& body) {
  std::vector<std::string> names;
  WireReader r(body.data(), body.size());
  while (r.ok() && r.remaining() > 0) names.emplace_back(r.Str());
  EXPECT_TRUE(r.ok()) << "malformed name list";
  return names;
}

std::vector<uint8_t> NumericBody(const NumericValue& v) { return NumericBodies({v}); }

std::vector<uint8_t> NumericBodies(const std::vector<NumericValue>& values) {
  return BuildBody([&](WireWriter& w) {
    for (const NumericValue& v : values) {
      w.U32(v.time);
      w.F64(v.value);
      w.U16(v.status);
    }
  });
}

std::vector<Packet> PacketsOf(const ScriptedPeer& peer, Cmd command) {
  std::vector<Packet> out;
  // Keeps packets whose header command byte matches, in the order the peer recorded them.
  for (Packet& p : peer.Packets()) {
    if (p.header.command == static_cast<uint8_t>(command)) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace vorn::testing
