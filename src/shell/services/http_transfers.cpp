#include "shell/services/http_transfers.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "base/callback_guard.hpp"
#include "shell/services/http_redirect.hpp"
#include "shell/signal_connection.hpp"

namespace ovra::shell {
namespace {

// A read answers with whatever has arrived, in steps of one piece; the cap keeps the reply of a
// fast download bounded.
constexpr gsize body_piece_size = 64 * 1024;
constexpr gsize max_reply_size = 1024 * 1024;

GObjectPtr<GCancellable> new_cancellable() { return adopt(g_cancellable_new()); }

bool is_cancelled(const GErrorPtr& error) { return g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED); }

void close_async(GObjectPtr<GInputStream> stream, GCancellable* cancellable) {
  if (!stream) return;
  g_input_stream_close_async(
      stream.release(), G_PRIORITY_DEFAULT, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer) {
        auto owned = adopt(G_INPUT_STREAM(source));
        g_input_stream_close_finish(owned.get(), result, nullptr);
      },
      nullptr);
}

// Closing a response stream that is not at its end would read the rest of it synchronously;
// closing it with a cancelled cancellable drops the connection instead, without blocking.
void close_in_background(GObjectPtr<GInputStream> stream) {
  auto cancelled = new_cancellable();
  g_cancellable_cancel(cancelled.get());
  close_async(std::move(stream), cancelled.get());
}

// A body read to its end closes at once and keeps its connection, which returns to the
// session's pool for the next request to the host (a cancelled close would drop it).
void close_at_end(GObjectPtr<GInputStream> stream) { close_async(std::move(stream), nullptr); }

Json headers_of(SoupMessage* message) {
  Json headers = Json::array();
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.push_back(Json::array({name, value}));
  return headers;
}

struct Body {
  GObjectPtr<GInputStream> stream;
  GObjectPtr<GCancellable> cancellable = new_cancellable();
  bool reading = false;
  // The end or an error, once read; met while draining, after data handed over first, it
  // answers the next read.
  bool ended = false;
  std::optional<std::string> failure;

  explicit Body(GObjectPtr<GInputStream> s) : stream(std::move(s)) {}
  ~Body() {
    if (ended) {
      close_at_end(std::move(stream));
    } else {
      close_in_background(std::move(stream));
    }
  }
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
};

struct Request {
  HttpRequestSpec spec;
  GrantedScopes scopes;
  GObjectPtr<GCancellable> cancellable = new_cancellable();
  bool sent = false;
};

}  // namespace

// Shared with the operations in flight, which may outlive the service by a main-loop turn.
struct HttpTransferTable {
  GObjectPtr<SoupSession> session;
  std::map<std::uint32_t, Request> requests;
  std::map<std::uint32_t, std::shared_ptr<Body>> bodies;
  std::uint32_t next_id = 1;
};

namespace {

// One send across its redirect hops; owned by the pending libsoup call.
class SendOperation {
 public:
  SendOperation(std::shared_ptr<HttpTransferTable> table, std::uint32_t rid, Request& request, Responder responder)
      : table_(std::move(table)),
        rid_(rid),
        spec_(std::move(request.spec)),
        scopes_(std::move(request.scopes)),
        cancellable_(retain(request.cancellable.get())),
        responder_(std::move(responder)) {}

  ~SendOperation() { stop_connect_timer(); }
  SendOperation(const SendOperation&) = delete;
  SendOperation& operator=(const SendOperation&) = delete;

  static void start(std::unique_ptr<SendOperation> op) {
    SendOperation& self = *op;
    self.message_ = adopt(soup_message_new(self.spec_.method.c_str(), self.spec_.url.c_str()));
    if (!self.message_) return self.fail("invalid URL: " + self.spec_.url);
    // libsoup sends a request of a non-idempotent method (a provider's POST) on a new connection
    // unless it is flagged: one TCP and TLS handshake per question. Flagged, it takes an idle
    // pooled connection, as a browser's POST does; libsoup checks that the connection is still
    // open and resends the request only when a reused connection fails before any response.
    soup_message_add_flags(self.message_.get(),
                           static_cast<SoupMessageFlags>(SOUP_MESSAGE_NO_REDIRECT | SOUP_MESSAGE_IDEMPOTENT));
    SoupMessageHeaders* headers = soup_message_get_request_headers(self.message_.get());
    for (const auto& header : self.spec_.headers) {
      soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    if (self.spec_.body) {
      GBytesPtr bytes(g_bytes_new(self.spec_.body->data(), self.spec_.body->size()));
      soup_message_set_request_body_from_bytes(self.message_.get(), nullptr, bytes.get());
    }
    self.start_connect_timer();
    soup_session_send_async(self.table_->session.get(), self.message_.get(), G_PRIORITY_DEFAULT,
                            self.cancellable_.get(), &SendOperation::on_sent, op.release());
  }

 private:
  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SendOperation> op(static_cast<SendOperation*>(data));
    guard_callback("receiving a response", [&] { sent(std::move(op), source, result); });
  }

  static void sent(std::unique_ptr<SendOperation> op, GObject* source, GAsyncResult* result) {
    op->stop_connect_timer();
    GErrorSlot slot;
    auto stream = adopt(soup_session_send_finish(SOUP_SESSION(source), result, slot.out()));
    if (!stream) {
      const GErrorPtr error = slot.take();
      if (!is_cancelled(error)) return op->fail(error ? error->message : "request failed");
      return op->fail(op->timed_out_ ? "connection timed out" : HttpTransfers::cancelled_message);
    }
    SoupMessage* message = op->message_.get();
    const unsigned status = soup_message_get_status(message);
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
    if (is_redirect_status(status) && location && op->spec_.max_redirections > 0) {
      close_in_background(std::move(stream));
      if (op->hops_ == op->spec_.max_redirections) return op->fail("too many redirects");
      auto next = redirect_request(op->spec_, status, location, op->scopes_);
      if (!next) return op->fail(next.error());
      op->spec_ = std::move(*next);
      ++op->hops_;
      return start(std::move(op));
    }
    op->respond(message, std::move(stream));
  }

  void respond(SoupMessage* message, GObjectPtr<GInputStream> stream) {
    table_->requests.erase(rid_);
    const std::uint32_t body_id = table_->next_id++;
    table_->bodies.emplace(body_id, std::make_shared<Body>(std::move(stream)));
    const char* reason = soup_message_get_reason_phrase(message);
    responder_.resolve(Json{{"status", soup_message_get_status(message)},
                            {"statusText", reason ? reason : ""},
                            {"url", spec_.url},
                            {"headers", headers_of(message)},
                            {"rid", body_id}});
  }

  void fail(const std::string& message) {
    table_->requests.erase(rid_);
    responder_.reject(message);
  }

  // libsoup has no connect timeout of its own: the timer runs until the request headers are
  // written, which needs a connection (and its TLS handshake) first.
  void start_connect_timer() {
    if (!spec_.connect_timeout) return;
    connect_timer_.reset(g_timeout_source_new(static_cast<guint>(spec_.connect_timeout->count())));
    g_source_set_callback(connect_timer_.get(), &SendOperation::on_connect_timeout, this, nullptr);
    g_source_attach(connect_timer_.get(), g_main_context_get_thread_default());
    wrote_headers_ = SignalConnection::connect<&on_wrote_headers>(message_.get(), "wrote-headers", this);
  }

  void stop_connect_timer() {
    connect_timer_.reset();
    wrote_headers_.disconnect();
  }

  static void on_wrote_headers(SoupMessage*, SendOperation* op) { op->stop_connect_timer(); }

  static gboolean on_connect_timeout(gpointer data) {
    auto* op = static_cast<SendOperation*>(data);
    op->timed_out_ = true;
    g_cancellable_cancel(op->cancellable_.get());
    return G_SOURCE_CONTINUE;  // removed with the operation's timer handle
  }

  std::shared_ptr<HttpTransferTable> table_;
  std::uint32_t rid_;
  HttpRequestSpec spec_;
  GrantedScopes scopes_;
  GObjectPtr<GCancellable> cancellable_;
  Responder responder_;
  GObjectPtr<SoupMessage> message_;
  GSourcePtr connect_timer_;
  SignalConnection wrote_headers_;
  unsigned hops_ = 0;
  bool timed_out_ = false;
};

// Appends what the stream already holds, without waiting for more, up to the reply's cap: a
// burst of events leaves in one reply instead of one per read.
void drain_buffered(Body& body, Bytes& reply) {
  if (!G_IS_POLLABLE_INPUT_STREAM(body.stream.get())) return;
  auto* pollable = G_POLLABLE_INPUT_STREAM(body.stream.get());
  if (!g_pollable_input_stream_can_poll(pollable)) return;
  reply.reserve(max_reply_size + 1);  // one allocation, room for the flag byte
  while (reply.size() < max_reply_size) {
    const std::size_t filled = reply.size();
    reply.resize(filled + body_piece_size);
    GErrorSlot slot;
    const gssize read = g_pollable_input_stream_read_nonblocking(pollable, reply.data() + filled, body_piece_size,
                                                                 body.cancellable.get(), slot.out());
    reply.resize(filled + static_cast<std::size_t>(std::max<gssize>(read, 0)));
    if (read > 0) continue;
    if (read == 0) {
      body.ended = true;
    } else if (const GErrorPtr error = slot.take(); !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      body.failure = error ? error->message : "reading the response failed";
    }
    return;
  }
}

// One read of the body; owned by the pending GIO call, which fills the start of `reply`.
struct ReadOperation {
  std::shared_ptr<HttpTransferTable> table;
  std::uint32_t rid;
  std::shared_ptr<Body> body;
  Responder responder;
  Bytes reply = Bytes(body_piece_size);

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ReadOperation> op(static_cast<ReadOperation*>(data));
    guard_callback("reading a response body", [&] { op->finish(source, result); });
  }

  void finish(GObject* source, GAsyncResult* result) {
    body->reading = false;
    GErrorSlot slot;
    const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(source), result, slot.out());
    if (read < 0) {
      const GErrorPtr error = slot.take();
      table->bodies.erase(rid);
      if (is_cancelled(error)) return responder.reject(HttpTransfers::cancelled_message);
      return responder.reject(error ? error->message : "reading the response failed");
    }
    if (read == 0) {
      body->ended = true;
      table->bodies.erase(rid);
      return responder.resolve_bytes(Bytes{1});
    }
    reply.resize(static_cast<std::size_t>(read));
    drain_buffered(*body, reply);
    reply.push_back(0);
    responder.resolve_bytes(std::move(reply));
  }
};

}  // namespace

HttpTransfers::HttpTransfers(GObjectPtr<SoupSession> session) : table_(std::make_shared<HttpTransferTable>()) {
  table_->session = std::move(session);
}

HttpTransfers::~HttpTransfers() {
  for (auto& [rid, request] : table_->requests) g_cancellable_cancel(request.cancellable.get());
  for (auto& [rid, body] : table_->bodies) g_cancellable_cancel(body->cancellable.get());
  table_->requests.clear();
  table_->bodies.clear();
}

std::uint32_t HttpTransfers::add(HttpRequestSpec spec, GrantedScopes scopes) {
  const std::uint32_t rid = table_->next_id++;
  table_->requests.emplace(rid, Request{std::move(spec), std::move(scopes)});
  return rid;
}

void HttpTransfers::send(std::uint32_t rid, Responder responder) {
  const auto found = table_->requests.find(rid);
  if (found == table_->requests.end()) return responder.reject("no request with id " + std::to_string(rid));
  if (found->second.sent) return responder.reject("request " + std::to_string(rid) + " was already sent");
  found->second.sent = true;
  SendOperation::start(std::make_unique<SendOperation>(table_, rid, found->second, std::move(responder)));
}

void HttpTransfers::read_body(std::uint32_t rid, Responder responder) {
  const auto found = table_->bodies.find(rid);
  if (found == table_->bodies.end()) return responder.reject("no response body with id " + std::to_string(rid));
  const std::shared_ptr<Body>& body = found->second;
  if (body->reading) return responder.reject("a read of body " + std::to_string(rid) + " is already pending");
  if (body->ended || body->failure) {
    const std::optional<std::string> failure = body->failure;
    table_->bodies.erase(found);
    return failure ? responder.reject(*failure) : responder.resolve_bytes(Bytes{1});
  }
  body->reading = true;
  auto op = std::make_unique<ReadOperation>(ReadOperation{table_, rid, body, std::move(responder)});
  ReadOperation& pending = *op;
  g_input_stream_read_async(body->stream.get(), pending.reply.data(), pending.reply.size(), G_PRIORITY_DEFAULT,
                            body->cancellable.get(), &ReadOperation::on_read, op.release());
}

void HttpTransfers::cancel(std::uint32_t rid) {
  const auto found = table_->requests.find(rid);
  if (found == table_->requests.end()) return;
  g_cancellable_cancel(found->second.cancellable.get());
  table_->requests.erase(found);
}

void HttpTransfers::cancel_body(std::uint32_t rid) {
  const auto found = table_->bodies.find(rid);
  if (found == table_->bodies.end()) return;
  g_cancellable_cancel(found->second->cancellable.get());
  table_->bodies.erase(found);
}

}  // namespace ovra::shell
