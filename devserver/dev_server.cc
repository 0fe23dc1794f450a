/*
 * Serves the packet port. ConnectionThreads gives each client a thread that runs Serve, which
 * reads bytes, cuts them into packets with PacketFramer and passes each packet to HandlePacket.
 * HandlePacket counts the packet, applies any fault taken from faults_, and dispatches to a
 * registered handler or answers with a fixed status. It then sends the answer at once, or hands it
 * to the connection's HeldAnswers when a delay is set or earlier answers are still held. Room for
 * unsent answer bytes is reserved from unsent_ first, and Patience sets how long a send may wait
 * for the client to read.
 */
#include "devserver/dev_server.h"

#include <cstdio>
#include <utility>

#include "devserver/answer_sending.h"
#include "devserver/handlers.h"
#include "devserver/packet_deadline.h"
#include "devserver/status.h"

namespace vorn::dev {

namespace {
// Bytes taken from the socket per recv(); one full packet fits.
constexpr size_t kReceiveChunk = kMaxPacketSize;
}  // namespace

// A records_per_packet of 0 becomes 1 and a negative answer delay becomes 0. The thread hooks keep
// the connection counters current.
DevServer::DevServer(Options options)
    : options_(std::move(options)),
      access_(options_.access),
      records_per_packet_(options_.records_per_packet ? options_.records_per_packet : 1),
      answer_delay_ms_(std::max<int64_t>(0, options_.answer_delay.count())),
      unsent_(options_.max_unsent_bytes),
      threads_("the server", {.serve = [this](Connection& c) { Serve(c); },
                              .max_connections = options_.max_connections,
                              .evict_quiet_after = options_.evict_quiet_after,
                              .opened = [this] { counters_.ConnectionOpened(); },
                              .closed = [this] { counters_.ConnectionClosed(); },
                              .refused = [this] { counters_.ConnectionRefused(); },
                              .evicted = [this] { counters_.ConnectionEvicted(); }}) {
  // The store gets its byte limit and users before handlers are registered and before any
  // connection can be served.
  store_.Locked([&](StoreData& d) {
    d.max_stored_bytes = options_.max_store_bytes;
    for (const auto& [user, password] : options_.users) d.users[user].password = password;
  });
  RegisterAllHandlers(handlers_, HandlerContext{store_, counters_});
}

DevServer::~DevServer() { Stop(); }

bool DevServer::Start(std::string* error) {
  return threads_.Start(options_.host, options_.port, error);
}

void DevServer::Stop() {
  // Stalled answers end once nothing new can arrive, then the connections go.
  threads_.StopAccepting();
  faults_.Shutdown();
  threads_.Stop();
}

// Waking the faults_ waiters lets a thread stalled in HandlePacket return and see conn.dropped,
// instead of waiting out its stall.
void DevServer::DropAllConnections() {
  threads_.DropAll();
  faults_.WakeAll();
}

void DevServer::Serve(Connection& conn) {
  Session session;
  session.id = conn.id;
  // The first callback sends a held answer and counts it handled. Its result tells whether the
  // connection stays open.
  HeldAnswers held(
      [this, &conn](const HeldAnswer& a) {
        const bool open = SendAnswer(conn, a.packets, a.cut_after);
        counters_.RequestHandled();
        return open;
      },
      [&conn] {
        // A failed or cut answer ends the connection as it would have
        // without the delay: its reading stops too.
        platform::Shutdown(conn.socket);
        conn.wake.Notify();
      },
      conn.dropped);
  PacketFramer framer;
  std::vector<uint8_t> buf(kReceiveChunk);
  Frame frame;
  bool open = true;
  // The deadline restarts only after a whole packet has been handled. A client that trickles
  // partial packets is still closed when the idle timeout passes.
  PacketDeadline deadline(options_.idle_timeout);
  while (open && !conn.dropped) {
    const platform::WaitResult w =
        deadline.Passed() ? platform::WaitResult::kTimeout
                          : platform::WaitReadableOrWoken(conn.socket, conn.wake, deadline.Left());
    if (w == platform::WaitResult::kTimeout) {
      counters_.ConnectionIdleClosed();
      break;
    }
    if (w == platform::WaitResult::kWoken) break;  // dropped, or the server stops
    long n = platform::ReceiveBlocking(conn.socket, buf.data(), buf.size());
    if (n <= 0) break;
    // One timestamp is taken per receive, so every packet in this chunk measures its answer delay
    // from the same arrival time.
    const auto arrived = std::chrono::steady_clock::now();
    counters_.BytesReceived(static_cast<uint64_t>(n));
    framer.Feed(buf.data(), static_cast<size_t>(n));
    for (;;) {
      PacketFramer::Result r = framer.Next(&frame);
      if (r == PacketFramer::Result::kNeedMore) break;
      // A malformed header, or one without the protocol mark, closes the connection without an
      // answer.
      if (r == PacketFramer::Result::kMalformed || !HasProtocolMark(frame.header)) {
        counters_.MalformedPacket();
        open = false;
        break;
      }
      conn.busy = true;
      const bool handled = HandlePacket(conn, session, held, frame, arrived);
      conn.Active();
      conn.busy = false;
      if (!handled) {
        open = false;
        break;
      }
      deadline.Restart();
    }
  }
  // Answers to what was read still leave, as they would have without the
  // delay, unless the connection was dropped.
  held.Flush();
}

bool DevServer::HandlePacket(Connection& conn, Session& session, HeldAnswers& held,
                             const Frame& frame, std::chrono::steady_clock::time_point arrived) {
  const PacketHeader& h = frame.header;
  counters_.PacketReceived(h.command);
  const bool expects_answer = ExpectsAnswer(h);
  // The plan is taken before the request is dispatched. expects_answer lets faults that need an
  // answer skip requests that get none.
  FaultPlan plan = faults_.Take(expects_answer);
  if (plan.drop) return false;
  if (plan.stall) {
    faults_.Stall(plan, conn.dropped);
    if (conn.dropped || threads_.stopping()) return false;
  }
  Reply reply(h.command, records_per_packet_, options_.max_answer_bytes);
  if (plan.fixed_status) {
    reply.Fail(*plan.fixed_status);
  } else {
    Dispatch(session, Request{h, frame.body(), frame.body_size()}, reply);
  }
  // Requests without an answer are counted handled here, and nothing is sent.
  if (!expects_answer) {
    counters_.RequestHandled();
    return true;
  }
  std::vector<std::vector<uint8_t>> packets = reply.Finish();
  size_t size = 0;
  // Room is reserved for every packet, even those a cut will skip. When room is not granted, the
  // connection ends.
  for (const auto& p : packets) size += p.size();
  bool ok = false;
  UnsentAnswers::Room room = unsent_.Take(size, conn.dropped, &ok);
  if (!ok) return false;
  // An answer held for the delay (or behind one still held) leaves from the
  // held answers' thread, which counts it handled once it has left.
  const std::chrono::milliseconds delay = answer_delay();
  // A zero-delay answer also queues behind a held one, so answers leave in the order their
  // requests arrived.
  if (delay.count() > 0 || !held.Idle()) {
    return held.Hold({arrived + delay, std::move(packets), plan.cut_after, std::move(room)});
  }
  const bool open = SendAnswer(conn, packets, plan.cut_after);
  counters_.RequestHandled();
  return open;
}

void DevServer::Dispatch(Session& session, const Request& req, Reply& reply) {
  const bool is_login = req.header.command == static_cast<uint8_t>(Cmd::kLogin);
  if (access_ == AccessMode::kLogin && !session.logged_in && !is_login) {
    reply.Fail(kStatusNotLoggedIn);
    return;
  }
  const Handler* handler = handlers_.Find(req.header.command);
  if (!handler) {
    reply.Fail(kStatusUnknownCommand);
    return;
  }
  (*handler)(session, req, reply);
}

bool DevServer::SendAnswer(Connection& conn, const std::vector<std::vector<uint8_t>>& packets,
                           std::optional<size_t> cut_after) {
  // For example, with three packets and a cut of 1, only the first packet is sent. A cut of 5
  // sends all three.
  size_t n = packets.size();
  if (cut_after && *cut_after < n) n = *cut_after;
  const AnswerTarget target{conn.socket, conn.dropped, [this] { return Patience(); },
                            [this](size_t bytes) { counters_.PacketSent(bytes); }};
  const SendEnd end = SendGathered(target, packets, n);
  if (end == SendEnd::kUnread) {
    counters_.ConnectionUnreadDropped();
    std::fprintf(stderr,
                 "vorn-devserver: connection %llu dropped: its client read nothing of an answer "
                 "for %lld ms\n",
                 static_cast<unsigned long long>(conn.id),
                 static_cast<long long>(Patience().count()));
  }
  // Any cut_after makes this false, even when every packet went out, so a cut answer always ends
  // its connection.
  return end == SendEnd::kSent && !cut_after;
}

// With an idle timeout of 0 or less (no idle timeout) and a short unsent_, the wait is
// kShortPatience. Otherwise it is the shorter of the idle timeout and kShortPatience.
std::chrono::milliseconds DevServer::Patience() const {
  if (!unsent_.Short()) return options_.idle_timeout;
  if (options_.idle_timeout.count() <= 0) return kShortPatience;
  return std::min(options_.idle_timeout, kShortPatience);
}

}  // namespace vorn::dev
