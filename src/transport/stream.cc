#include "transport/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "VornProxyApi.h"
#include "base/call_note.h"
#include "base/log.h"

namespace vorn {

Stream::Stream(const std::string& cache_dir, uint32_t cache_cap_mib, uint32_t first_number)
    : cache_(cache_dir, cache_cap_mib, first_number) {}

// ---- Its life --------------------------------------------------------------

bool Stream::Start(Link& link, bool use_cache) {
  confirming_ = false;
  pass_position_ = 0;
  losses_seen_ = link.losses();
  use_cache_ = use_cache;
  // Mapped, not filled: a page costs memory only once a write reaches it.
  if (!send_.Map()) return false;
  // Creates the cache directory and counts what earlier runs left there.
  if (use_cache_) cache_.StartupScan();
  return true;
}

void Stream::Finish(Link& link) {
  Catch(link);
  if (!send_.empty()) {
    Deliver(link);
    if (send_.unconfirmed() > 0 && link.open()) Confirm(link);
    PutBack();
    if (use_cache_) Spill(link);
    if (uint32_t lost = send_.waiting()) {
      LogMessage("VornProxyApi: %u bytes of streamed writes could neither be delivered nor kept.\n",
                 lost);
      send_.DropWaiting();
    }
  }
  if (use_cache_) cache_.FinishFilling(!link.ready());
  // Everything kept is on the device before the stop returns, and the
  // syncer's thread is gone.
  cache_.StopSyncing();
}

void Stream::End(Link&) {
  send_.Unmap();
  confirming_ = false;
  cache_.StopSyncing();
}

// ---- The writes ------------------------------------------------------------

bool Stream::AppendPacket(const StreamedWrite& op, uint32_t first, uint32_t n, uint64_t* appended) {
  size_t room = std::min<size_t>(send_.room(), kMaxPacketSize);
  uint8_t* start = send_.tail();
  WireWriter w(start, room);
  w.Zeros(kHeaderSize);
  op.encode(w, first, n);
  if (!w.ok()) return false;
  PacketHeader h = RequestHeader(op.command, static_cast<uint16_t>(n));
  h.length = static_cast<uint16_t>(w.size());
  EncodeHeader(h, start);
  send_.Grow(static_cast<uint32_t>(w.size()));
  *appended += w.size();
  return true;
}

bool Stream::MakeRoomFor(Link& link, uint32_t* mine) {
  // Making room sends or spills bytes from the front; a connection lost
  // meanwhile puts the unconfirmed bytes back in front of the write's own.
  const uint32_t before = send_.waiting();
  const bool made = MakeRoom(link);
  const uint32_t now = send_.waiting();
  if (now >= before) {
    *mine += now - before;
  } else {
    *mine -= std::min(*mine, before - now);
  }
  return made;
}

int Stream::Write(Link& link, const StreamedWrite& op, uint32_t count) {
  Catch(link);
  // Where this write's bytes begin among the waiting ones, and how many it
  // appended.
  uint32_t mine = send_.waiting();
  uint64_t own = 0;
  // The packets collect in the send buffer and leave together at the end
  // (or earlier, whenever the buffer is full): the same bytes in the same
  // order as one send per packet, in far fewer calls.
  for (uint32_t first = 0; first < count;) {
    uint32_t n = std::min(op.records_per_packet, count - first);
    bool fits = op.estimate(n) <= send_.room() || MakeRoomFor(link, &mine);
    // The estimate may fall short of the exact size: then room is made for
    // real. Every packet description fits one packet in an empty buffer.
    if (fits && !AppendPacket(op, first, n, &own)) {
      fits = MakeRoomFor(link, &mine);
      if (fits && !AppendPacket(op, first, n, &own)) return VORN_E_INTERNAL;
    }
    if (!fits) {
      // No cache file can be written: what this write put in the buffer
      // goes again, the older bytes stay, and the host is told.
      send_.KeepWaiting(mine);
      return NotKept(count);
    }
    first += n;
  }
  return EndWrite(link, own, count);
}

int Stream::Put(Link& link, const uint8_t* data, uint32_t length) {
  Catch(link);
  // The values of the caller's packets (whole packets, checked by the
  // caller): the record counts of their headers.
  uint32_t values = 0;
  for (uint32_t at = 0; at + kHeaderSize <= length;) {
    const PacketHeader h = DecodeHeader(data + at);
    if (h.length < kHeaderSize) break;
    values += h.count;
    at += h.length;
  }
  if (length > send_.room() && !MakeRoom(link)) return NotKept(values);
  if (length > 0) std::memcpy(send_.tail(), data, length);
  send_.Grow(length);
  return EndWrite(link, length, values);
}

int Stream::EndWrite(Link& link, uint64_t own, uint32_t values) {
  // A write: the background pass leaves the pages of a busy key alone.
  ++deliveries_;
  const int rc = Deliver(link);
  // Connected writes take no detour. Kept without caching means kept in
  // memory, as it always has.
  if (rc == VORN_OK || !use_cache_ || link.offline()) return rc;
  if (Spill(link)) return rc;
  // The file took the oldest bytes. This write's are the newest: what is
  // left of them is taken out, and the host sends them again.
  const uint32_t left = send_.waiting();
  send_.KeepWaiting(left - static_cast<uint32_t>(std::min<uint64_t>(own, left)));
  return NotKept(values);
}

int Stream::NotKept(uint32_t values) {
  counters_.values_not_kept += values;
  if (!use_cache_) {
    NoteFailure("the send buffer is full and the key keeps no cache files");
  } else if (!cache_.refusal().empty()) {
    NoteFailure("%s", cache_.refusal().c_str());
  } else {
    NoteFailure(
        "cache directory %s: no cache file could be written there (a full device, or "
        "a failed write)",
        cache_.dir().c_str());
  }
  return VORN_E_NOT_KEPT;
}

int Stream::PerformanceCheck(Link& link, PerformanceInfo* out, uint16_t capacity,
                             uint32_t* delivered) {
  Catch(link);
  int rc = link.Send(Cmd::kPerformanceCheck, 1);
  if (rc == VORN_OK) {
    rc = link.ListAnswer(capacity, delivered,
                         [&](uint32_t index, WireReader& body) {
                           PerformanceInfo& rec = out[index];
                           std::memset(&rec, 0, sizeof rec);
                           body.StrToField(rec.name, sizeof rec.name);
                           rec.value = body.U32();
                           return body.ok();
                         },
                         {.capacity_status_continues = true});
  }
  Catch(link);
  // Its answer is a confirmation, as the stream's own are.
  if (rc == VORN_OK) send_.Confirm(send_.sent_position());
  return rc;
}

// ---- The policy -------------------------------------------------------------

void Stream::Catch(Link& link) {
  bool put_back = false;
  switch (link.TakeSettled()) {
    case Link::Owed::kAnswered:
      confirming_ = false;
      send_.Confirm(confirm_position_);
      ++counters_.confirmations_answered;
      break;
    case Link::Owed::kRefused:
      put_back = true;
      break;
    case Link::Owed::kLost:
      confirming_ = false;
      break;
    case Link::Owed::kNone:
    case Link::Owed::kNotYet:
      break;
  }
  if (link.losses() != losses_seen_) {
    // What the server may not have read goes again on the next connection.
    losses_seen_ = link.losses();
    put_back = true;
  }
  if (!put_back) return;
  PutBack();
  // And meanwhile to a cache file at once, ahead of newer writes: a process
  // that dies before the server is back must not take it along.
  if (use_cache_ && !link.offline()) Spill(link);
}

void Stream::PutBack() {
  // The unconfirmed bytes lie right in front of the waiting ones.
  send_.PutBack();
  confirming_ = false;
}

int Stream::Deliver(Link& link) {
  // Cache files hold older writes (this key's, or another's on the same
  // directory): the buffer waits until they are replayed.
  if (!link.ready() || (use_cache_ && cache_.AnyFile())) {
    // The waiting bytes may go to a cache file now. Bytes sent on a
    // connection that may already be dead are settled first, confirmed or
    // put back in front of them: found lost later, they would go back behind
    // what the file holds, and reach the server after newer writes.
    if (use_cache_ && send_.unconfirmed() > 0 && link.open()) Confirm(link);
    return VORN_E_TRANSPORT;
  }
  // An answered confirmation lets the open block start again from its front
  // while it is still in the cache. Looked for once the writes behind the
  // request have given the server time to answer, so that a look seldom
  // finds nothing.
  if (confirming_ && send_.sent_position() - confirm_position_ >= kConfirmLookBytes &&
      TakeConfirmation(link, false) != VORN_OK) {
    return VORN_E_TRANSPORT;
  }
  uint32_t size = 0;
  while (uint8_t* data = send_.FirstWaiting(&size)) {
    // A failure puts every unconfirmed byte back in front of these. The run
    // that brings the unconfirmed bytes to kConfirmAfterBytes takes the
    // confirmation request along in its own send.
    const bool ask = !confirming_ && send_.unconfirmed() + size >= kConfirmAfterBytes;
    int rc = ask ? AskConfirmation(link, data, size) : link.SendRun(data, size);
    if (rc != VORN_OK) {
      Catch(link);
      return rc;
    }
    if (!ask) send_.MarkSent();
  }
  // Asked for by bytes here, and by time by the background pass, so what may
  // have to go again stays bounded at any speed.
  return send_.unconfirmed() >= kConfirmAfterBytes && !confirming_ ? AskConfirmation(link)
                                                                   : VORN_OK;
}

bool Stream::MakeRoom(Link& link) {
  // A confirmation answered meanwhile frees blocks for the writes to come.
  TakeConfirmation(link, false);
  // Bytes that can go out now are sent rather than kept. Bytes already
  // answered "kept" are never dropped for want of a file: they stay, and
  // the write that finds no room is refused instead.
  if (Deliver(link) != VORN_OK) {
    if (use_cache_ && !Spill(link)) return false;
    if (!use_cache_) send_.DropWaiting();
  }
  if (send_.OpenBlock()) return true;
  // Every block holds bytes the server has not confirmed yet: wait for it. A
  // failure puts them back, and they leave as waiting bytes do.
  if (Confirm(link) == VORN_OK && send_.OpenBlock()) return true;
  if (use_cache_ && !Spill(link)) return false;
  if (!use_cache_) send_.DropWaiting();
  return send_.OpenBlock();
}

bool Stream::Spill(Link& link) {
  const bool disconnected = !link.ready();
  uint32_t size = 0;
  while (uint8_t* at = send_.FirstWaiting(&size)) {
    // A run lies in one block: whole packets, never more than one file's worth.
    if (!cache_.Append(at, size, disconnected)) return false;
    send_.TakeWaiting(size);
  }
  return true;
}

int Stream::Confirm(Link& link) {
  return AskConfirmation(link) == VORN_OK ? TakeConfirmation(link, true) : VORN_E_TRANSPORT;
}

int Stream::AskConfirmation(Link& link, const uint8_t* run, uint32_t run_size) {
  if (run == nullptr) {
    // A request sent alone first takes the answer to a confirmation asked
    // for earlier (a run comes along only when none is pending); nothing
    // streamed leaves meanwhile, so the position is the request's. A refused
    // one does not stop it.
    if (TakeConfirmation(link, true) != VORN_OK && !link.open()) return VORN_E_TRANSPORT;
  }
  int rc = link.Ask(Cmd::kPerformanceCheck, run, run_size);
  if (rc != VORN_OK) {
    Catch(link);
    return rc;
  }
  if (run != nullptr) send_.MarkSent();
  confirming_ = true;
  confirm_position_ = send_.sent_position();
  ++counters_.confirmations_asked;
  return VORN_OK;
}

int Stream::TakeConfirmation(Link& link, bool wait) {
  Catch(link);
  if (!confirming_) return VORN_OK;
  switch (link.TakeOwed(wait)) {
    case Link::Owed::kNotYet:
      return VORN_OK;
    case Link::Owed::kAnswered:
      confirming_ = false;
      send_.Confirm(confirm_position_);
      ++counters_.confirmations_answered;
      return VORN_OK;
    case Link::Owed::kRefused:
      PutBack();
      // A login is pending now: what waits is kept on disk meanwhile.
      if (use_cache_ && !link.offline()) Spill(link);
      return VORN_E_TRANSPORT;
    case Link::Owed::kLost:
      confirming_ = false;
      Catch(link);
      return VORN_E_TRANSPORT;
    case Link::Owed::kNone:
      break;
  }
  confirming_ = false;
  return VORN_OK;
}

// ---- The background pass ------------------------------------------------------

void Stream::Tend(Link& link) {
  const bool quiet = deliveries_ == deliveries_seen_;
  deliveries_seen_ = deliveries_;
  TakeConfirmation(link, false);
  // Bytes that were sent before the last pass and are still unconfirmed are
  // a pause old: a confirmation is asked for them (and all behind them).
  const uint64_t seen = pass_position_;
  pass_position_ = send_.sent_position();
  if (!send_.empty() && link.ready() && Deliver(link) == VORN_OK && !confirming_ &&
      send_.UnconfirmedBefore(seen)) {
    AskConfirmation(link);
  }
  // A flush of the file being filled that failed is tried again also when
  // the writes have stopped (the syncer sees to its own).
  if (use_cache_) cache_.RetrySync();
  if (!quiet) return;
  send_.ReleaseIdle();
  // The answers' buffer too: nothing is being read under the lock.
  link.ReleaseMemory();
}

bool Stream::BeginReplay(Link& link, std::vector<CacheFile>* files) {
  if (link.ready()) cache_.FinishFilling(false);
  return cache_.AnyFile() && cache_.BeginReplay(files);
}

void Stream::EndReplay(Link&) { cache_.EndReplay(); }

bool Stream::Replay(Link& link, CacheFile* file, uint8_t* chunk) {
  Catch(link);
  bool wait = false;
  platform::File in = cache_.OpenForReplay(file, chunk, kReplayChunkSize, &wait);
  // Gone (another proxy replayed it), or never to be sent (set aside): the
  // next file. Unreadable or locked for now: the files after it wait.
  if (!in.is_open()) return !wait;
  // The bytes sent are checked again as they go: the file was checked, but
  // only what is sent counts.
  CachePacketCheck check;
  for (;;) {
    long n = in.Read(chunk, kReplayChunkSize);
    if (n == 0 && check.Finish()) break;
    if (n <= 0 || !check.Feed(chunk, static_cast<uint64_t>(n))) {
      // Part of the file may be on the wire already; only a new connection
      // puts the stream back on a packet boundary. The file stays whole.
      link.Fail();
      Catch(link);
      return false;
    }
    int rc = link.SendRun(chunk, static_cast<uint32_t>(n));
    if (rc != VORN_OK) {
      Catch(link);
      return false;
    }
  }
  // Bytes accepted by the socket may still die with the connection. The
  // server reads a connection in order, so an answer to a request sent
  // behind the file proves that the whole file has been read; a status other
  // than 0 says the server refused what came before it (no login, say), and
  // the file stays for a later pass.
  int rc = link.Send(Cmd::kPerformanceCheck, 1);
  if (rc == VORN_OK) {
    ++counters_.confirmations_asked;
    rc = link.StatusAnswer();
  }
  Catch(link);
  if (rc != VORN_OK) return false;
  ++counters_.confirmations_answered;
  // Deleted while still locked, so no other replayer can pick it up between.
  cache_.MarkDelivered(*file);
  ++counters_.replayed_files;
  counters_.replayed_bytes += file->size;
  return true;
}

// ---- The delivery report --------------------------------------------------------

void Stream::Report(Link&, DeliveryReport* r) {
  r->cache_sync_ms = cache_.sync_interval();
  r->bytes_waiting = send_.waiting();
  r->bytes_unconfirmed = send_.unconfirmed();
  if (use_cache_) cache_.Census(&r->cache_files, &r->cache_bytes, &r->oldest_cache_file);
  r->counters = counters_;
}

}  // namespace vorn
