#include "devserver/dev_server.h"

#include <system_error>
#include <utility>

#include "devserver/handlers.h"
#include "devserver/status.h"

namespace vorn::dev {

namespace {
// Bytes taken from the socket per recv(); one full packet fits.
constexpr size_t kReceiveChunk = kMaxPacketSize;
}  // namespace

DevServer::DevServer(Options options)
    : options_(std::move(options)),
      access_(options_.access),
      records_per_packet_(options_.records_per_packet ? options_.records_per_packet : 1) {
  store_.Locked([&](StoreData& d) {
    for (const auto& [user, password] : options_.users) d.users[user].password = password;
  });
  RegisterAllHandlers(handlers_, HandlerContext{store_, counters_});
}

DevServer::~DevServer() { Stop(); }

bool DevServer::Start(std::string* error) {
  std::lock_guard<std::mutex> lock(lifecycle_mu_);
  std::string message;
  if (started_) {
    message = "the server was already started";
  } else if (listener_.Open(options_.host, options_.port, &message)) {
    started_ = true;
    accept_thread_ = std::thread([this] { AcceptLoop(); });
    return true;
  }
  if (error) *error = message;
  return false;
}

void DevServer::Stop() {
  std::lock_guard<std::mutex> lock(lifecycle_mu_);
  if (!started_ || stopping_) return;
  stopping_ = true;
  wake_.Notify();
  accept_thread_.join();
  listener_.Close();
  faults_.Shutdown();

  std::list<std::unique_ptr<Connection>> conns;
  {
    std::lock_guard<std::mutex> conns_lock(conns_mu_);
    for (auto& c : conns_) {
      Drop(*c);
    }
    conns.swap(conns_);
  }
  for (auto& c : conns) {
    c->thread.join();
    platform::CloseSocket(c->socket);
  }
}

void DevServer::DropAllConnections() {
  {
    std::lock_guard<std::mutex> lock(conns_mu_);
    for (auto& c : conns_) {
      if (c->done) continue;
      Drop(*c);
    }
  }
  faults_.WakeAll();
}

void DevServer::Drop(Connection& c) {
  c.dropped = true;
  platform::Shutdown(c.socket);
  c.wake.Notify();
}

void DevServer::AcceptLoop() {
  while (!stopping_) {
    platform::WaitResult w =
        platform::WaitReadableOrWoken(listener_.handle(), wake_, std::chrono::milliseconds(-1));
    if (stopping_) break;
    if (w != platform::WaitResult::kReady) continue;
    platform::SocketHandle socket = listener_.Accept();
    if (socket == platform::kInvalidSocket) {
      // Out of descriptors or an aborted handshake: do not spin on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    Admit(socket);
  }
}

void DevServer::Admit(platform::SocketHandle socket) {
  std::lock_guard<std::mutex> lock(conns_mu_);
  ReapFinishedLocked();
  if (conns_.size() >= options_.max_connections) {
    platform::CloseSocket(socket);
    counters_.ConnectionRefused();
    return;
  }
  auto conn = std::make_unique<Connection>();
  conn->id = next_id_++;
  conn->socket = socket;
  Connection* c = conn.get();
  // Counted before its thread can count it closed.
  counters_.ConnectionOpened();
  try {
    if (failing_thread_starts_ > 0) {
      --failing_thread_starts_;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    c->thread = std::thread([this, c] { Serve(*c); });
  } catch (const std::system_error&) {
    // No thread to serve it: this connection is refused, the others go on.
    platform::CloseSocket(socket);
    counters_.ConnectionClosed();
    counters_.ConnectionRefused();
    return;
  }
  conns_.push_back(std::move(conn));
}

// Joins the threads of closed connections, so a long-running server does not
// pile them up. Only threads that have finished are joined: this never waits.
void DevServer::ReapFinishedLocked() {
  for (auto it = conns_.begin(); it != conns_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      platform::CloseSocket((*it)->socket);
      it = conns_.erase(it);
    } else {
      ++it;
    }
  }
}

void DevServer::Serve(Connection& conn) {
  Session session;
  session.id = conn.id;
  PacketFramer framer;
  std::vector<uint8_t> buf(kReceiveChunk);
  Frame frame;
  bool open = true;
  const std::chrono::milliseconds idle =
      options_.idle_timeout.count() > 0 ? options_.idle_timeout : std::chrono::milliseconds(-1);
  while (open && !conn.dropped) {
    const platform::WaitResult w = platform::WaitReadableOrWoken(conn.socket, conn.wake, idle);
    if (w == platform::WaitResult::kTimeout) {
      counters_.ConnectionIdleClosed();
      break;
    }
    if (w == platform::WaitResult::kWoken) break;  // dropped, or the server stops
    long n = platform::ReceiveBlocking(conn.socket, buf.data(), buf.size());
    if (n <= 0) break;
    counters_.BytesReceived(static_cast<uint64_t>(n));
    framer.Feed(buf.data(), static_cast<size_t>(n));
    for (;;) {
      PacketFramer::Result r = framer.Next(&frame);
      if (r == PacketFramer::Result::kNeedMore) break;
      if (r == PacketFramer::Result::kMalformed || !HasProtocolMark(frame.header)) {
        counters_.MalformedPacket();
        open = false;
        break;
      }
      if (!HandlePacket(conn, session, frame)) {
        open = false;
        break;
      }
    }
  }
  // The socket stays open until the thread is joined, so a concurrent
  // DropAllConnections never shuts down a reused handle.
  platform::Shutdown(conn.socket);
  // Done before it counts as closed: a connection that no longer counts as
  // open no longer counts against the limit either.
  conn.done = true;
  counters_.ConnectionClosed();
}

bool DevServer::HandlePacket(Connection& conn, Session& session, const Frame& frame) {
  const PacketHeader& h = frame.header;
  counters_.PacketReceived(h.command);
  const bool expects_answer = ExpectsAnswer(h);
  FaultPlan plan = faults_.Take(expects_answer);
  if (plan.drop) return false;
  if (plan.stall) {
    faults_.Stall(plan, conn.dropped);
    if (conn.dropped || stopping_) return false;
  }
  Reply reply(h.command, records_per_packet_, options_.max_answer_bytes);
  if (plan.fixed_status) {
    reply.Fail(*plan.fixed_status);
  } else {
    Dispatch(session, Request{h, frame.body(), frame.body_size()}, reply);
  }
  bool open = true;
  if (expects_answer) open = SendAnswer(conn, reply.Finish(), plan.cut_after);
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
  size_t n = packets.size();
  if (cut_after && *cut_after < n) n = *cut_after;
  for (size_t i = 0; i < n; ++i) {
    if (!platform::SendAll(conn.socket, packets[i].data(), packets[i].size())) return false;
    counters_.PacketSent(packets[i].size());
  }
  return !cut_after;
}

}  // namespace vorn::dev
