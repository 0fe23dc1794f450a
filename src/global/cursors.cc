/*
 * Keeps each opened history cursor's whole query result in a process-wide registry and hands it
 * out one record per call. OpenCursor resolves a GetHist name and makes sure of the global
 * connection. QueryAndRegister then checks the mode and capacity, runs the query and inserts the
 * finished cursor under a new handle. The readers look a cursor up by handle and advance its
 * position under the cursor's own mutex, then erase it from its map when it ends.
 */
#include "global/cursors.h"

#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "VornProxyApi.h"
#include "base/mutex.h"
#include "base/shared_mutex.h"
#include "global/cursor_queries.h"
#include "global/global_connection.h"
#include "global/name_resolution.h"

namespace vorn::global {
namespace {

// Mode and result are filled before the cursor is registered and never change afterwards, so only
// position needs the mutex.
struct NumericCursor {
  Mutex mu;
  uint32_t mode = 0;
  uint32_t position GUARDED_BY(mu) = 0;
  NumericResult result;

  uint32_t count() const {
    return static_cast<uint32_t>(UsesStatistics() ? result.statistics.size()
                                                  : result.values.size());
  }
  // count() makes the same split as Record, so a position below count() always indexes the array
  // that Record reads.
  bool UsesStatistics() const { return mode == 1 || mode == 3 || mode == 4; }
  // The record a position delivers: the value record, or the statistic the
  // mode names.
  const NumericValue& Record(uint32_t i) const {
    if (!UsesStatistics()) return result.values[i];
    const StatisticsValue& s = result.statistics[i];
    return mode == 1 ? s.average : mode == 3 ? s.minimum : s.maximum;
  }
};

struct ImageCursor {
  Mutex mu;
  uint32_t position GUARDED_BY(mu) = 0;
  std::vector<ImageValue> records;
  uint32_t count() const { return static_cast<uint32_t>(records.size()); }
};

// Numeric and image cursors draw handles from the one counter, so a handle is found in at most one
// of the two maps.
struct CursorRegistry {
  SharedMutex mu;  // the cursor lock
  std::map<uint32_t, std::shared_ptr<NumericCursor>> numeric GUARDED_BY(mu);
  std::map<uint32_t, std::shared_ptr<ImageCursor>> images GUARDED_BY(mu);
  uint32_t next_handle GUARDED_BY(mu) = 1;
};

CursorRegistry& Registry() {
  static CursorRegistry* registry = new CursorRegistry;
  return *registry;
}

bool ServesMode(CursorKind kind, uint32_t mode) {
  return kind == CursorKind::kDelphiImage ? (mode == 0 || mode == 2) : mode <= 4;
}

// The capacity of the mode's result array, or nullopt when the arguments
// allow none (interval 0 outside mode 0, or a capacity of zero or less).
std::optional<uint32_t> Capacity(uint32_t start, uint32_t end, int32_t interval, uint32_t mode) {
  // The unsigned difference is read back as signed 32-bit before widening. With start 1000 and end
  // 1600, mode 0 gives 600+100 = 700, and mode 2 with interval 60 gives 600/60+100 = 110. End 800
  // in mode 0 gives -200+100 = -100, which is refused.
  const int64_t span = static_cast<int32_t>(end - start);
  int64_t capacity = span + kCursorExtraRecords;
  if (mode != 0) {
    if (interval == 0) return std::nullopt;
    capacity = span / interval + kCursorExtraRecords;
  }
  if (capacity <= 0) return std::nullopt;
  return static_cast<uint32_t>(capacity);
}

// Registers a finished cursor under the next handle. The cursor lock is held
// only for this insertion, never during the query: one slow server must not
// hold up every other cursor's reads.
template <class Cursor>
using CursorMap = std::map<uint32_t, std::shared_ptr<Cursor>> CursorRegistry::*;

template <class Cursor>
uint32_t Register(CursorMap<Cursor> map, std::shared_ptr<Cursor> cursor) {
  CursorRegistry& r = Registry();
  WriterLock lock(r.mu);
  const uint32_t h = r.next_handle++;
  (r.*map).emplace(h, std::move(cursor));
  return h;
}

// The mode and argument checks, the query and the registration of an
// opening.
int QueryAndRegister(CursorKind kind, const char* name, uint32_t start, uint32_t end,
                     int32_t interval, uint32_t mode, uint32_t* handle) {
  // The mode is checked first, so an unserved mode reports kUnservedMode even when its capacity
  // would also be refused.
  if (!ServesMode(kind, mode)) return kUnservedMode;
  std::optional<uint32_t> capacity = Capacity(start, end, interval, mode);
  if (!capacity) return VORN_E_INVALID_ARGUMENT;
  const CursorQuery query{
      kind,     mode,     name, static_cast<int32_t>(start), static_cast<int32_t>(end),
      interval, *capacity};
  if (kind == CursorKind::kDelphiImage) {
    auto cursor = std::make_shared<ImageCursor>();
    int rc = RunImageQuery(query, &cursor->records);
    // A failed query returns its code with nothing registered and handle untouched; the partial
    // result goes with the local cursor.
    if (rc != 0) return rc;
    *handle = Register(&CursorRegistry::images, std::move(cursor));
  } else {
    auto cursor = std::make_shared<NumericCursor>();
    cursor->mode = mode;
    int rc = RunNumericQuery(query, &cursor->result);
    if (rc != 0) return rc;
    *handle = Register(&CursorRegistry::numeric, std::move(cursor));
  }
  return 0;
}

template <class Cursor>
std::shared_ptr<Cursor> Find(CursorMap<Cursor> map, uint32_t handle) {
  CursorRegistry& r = Registry();
  ReaderLock lock(r.mu);
  auto it = (r.*map).find(handle);
  return it == (r.*map).end() ? nullptr : it->second;
}

// Removes a cursor unless another thread removed it first.
template <class Cursor>
void Remove(CursorMap<Cursor> map, uint32_t handle, const std::shared_ptr<Cursor>& cursor) {
  CursorRegistry& r = Registry();
  WriterLock lock(r.mu);
  auto it = (r.*map).find(handle);
  if (it != (r.*map).end() && it->second == cursor) (r.*map).erase(it);
}

}  // namespace

int OpenCursor(CursorKind kind, const char* name, uint32_t start, uint32_t end, int32_t interval,
               uint32_t mode, uint32_t* handle) {
  char server_name[kServerNameSize] = {};
  // Only GetHist resolves its name, and it does so before the connection check. server_name
  // outlives every use of name, because the query runs within this call.
  if (kind == CursorKind::kGetHist) {
    int rc = ResolvePointName(name, server_name);
    if (rc != 0) return rc;
    name = server_name;
  }
  if (!EnsureGlobalConnection()) return -1;
  return QueryAndRegister(kind, name, start, end, interval, mode, handle);
}

int GetNextHistUTC(uint32_t handle, double* value, uint32_t* time) {
  CursorRegistry& r = Registry();
  // Unlike the Delphi readers, this reader holds the exclusive cursor lock for the whole read and
  // takes the cursor's mutex inside it, so erasing through the iterator stays valid.
  WriterLock lock(r.mu);
  auto it = r.numeric.find(handle);
  if (it == r.numeric.end()) return -1;
  std::shared_ptr<NumericCursor> cursor = it->second;
  MutexLock cursor_lock(cursor->mu);
  // Reached only by a cursor whose query delivered no record; a cursor with records was already
  // erased when it delivered its last one.
  if (cursor->position >= cursor->count()) {
    r.numeric.erase(it);
    return kCursorEnd;
  }
  // With two records, the first call delivers record 0 and the second delivers record 1 and erases
  // the cursor. A third call finds no handle and returns -1, not kCursorEnd.
  const NumericValue& rec = cursor->Record(cursor->position);
  *value = rec.value;
  *time = rec.time;
  // The call that delivers the last record ends the cursor.
  if (++cursor->position == cursor->count()) r.numeric.erase(it);
  return 0;
}

int DelphiGetNextHistUTC(uint32_t handle, double* value, uint32_t* time, uint16_t* status) {
  // The lookup holds the cursor lock only shared, and the read takes the cursor's mutex alone, so
  // readers of different cursors never wait on each other.
  std::shared_ptr<NumericCursor> cursor = Find(&CursorRegistry::numeric, handle);
  if (!cursor) return -1;
  {
    // The mutex is released at the end of this block, before Remove takes the cursor lock. So with
    // two records, the third call returns kCursorEnd and a fourth returns -1.
    MutexLock cursor_lock(cursor->mu);
    if (cursor->position < cursor->count()) {
      const NumericValue& rec = cursor->Record(cursor->position++);
      *value = rec.value;
      *time = rec.time;
      *status = rec.status;
      return 0;
    }
  }
  // These cursors end on the call after the last record.
  Remove(&CursorRegistry::numeric, handle, cursor);
  return kCursorEnd;
}

int DelphiGetNextImageHistUTC(uint32_t handle, uint8_t* data, uint32_t* time, uint16_t* status) {
  std::shared_ptr<ImageCursor> cursor = Find(&CursorRegistry::images, handle);
  if (!cursor) return -1;
  {
    MutexLock cursor_lock(cursor->mu);
    if (cursor->position < cursor->count()) {
      const ImageValue& rec = cursor->records[cursor->position++];
      // Copies the whole data field, so data must point to at least that many bytes.
      std::memcpy(data, rec.data, sizeof rec.data);
      *time = rec.time;
      *status = rec.status;
      return 0;
    }
  }
  Remove(&CursorRegistry::images, handle, cursor);
  return kCursorEnd;
}

}  // namespace vorn::global
