// A real HTTP(S) server on 127.0.0.1 for the HTTP service's tests and benchmark, running on its
// own thread and main context, with streams whose pieces the test writes one by one.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/gobject_ptr.hpp"

namespace ovra::testing {

// Self-signed for 127.0.0.1, valid for a hundred years; trusted only through a test database.
inline constexpr const char* test_tls_certificate = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUUfFS7y2xviTJNl4/c2CmO7yEnWYwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjA5MDUzM1oYDzIxMjYxMTIy
MDkwNTMzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAS0jOysUqRpo5l9sZb6PfzI/QxlMjfh2K370ezR61tGO24mhIXKYaLv
6IrfVZlQpQ/Zuzq5MkooCNPkiENxZb8po2QwYjAdBgNVHQ4EFgQU8SftBGoQONVX
vWDgFksUAonZJL0wHwYDVR0jBBgwFoAU8SftBGoQONVXvWDgFksUAonZJL0wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0kAMEYC
IQDWbgdmVu874EQn/hbofwORhnyQFOngo9AJaNb0Z4ObrAIhAMFpwRi/ZJV73zJG
rRVNeqJdpQzpfgW9lVpvCEQE841G
-----END CERTIFICATE-----
)";
inline constexpr const char* test_tls_key = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgemFshwGI6WJ+08/C
nUuFqOdJnpsd74zMBcKhwRYtqoihRANCAAS0jOysUqRpo5l9sZb6PfzI/QxlMjfh
2K370ezR61tGO24mhIXKYaLv6IrfVZlQpQ/Zuzq5MkooCNPkiENxZb8p
-----END PRIVATE KEY-----
)";

// The byte at `index` of the large test body.
inline std::uint8_t big_body_byte(std::size_t index) {
  return static_cast<std::uint8_t>((index * 7 + index / 251) % 256);
}

// Paths:
//   /text              200 "hello", with the header "X-Test: yes"
//   /echo              the request: "<method>\n", one "name: value\n" per header, "\n", the body
//   /big?bytes=N       N bytes of big_body_byte
//   /empty             200 without a body
//   /status/NNN        status NNN with the body "status NNN"
//   /redirect?to=U&status=S   a redirect (default 302) to U
//   /stream            a chunked body written by write_piece() and ended by end_stream()
class TestHttpServer {
 public:
  explicit TestHttpServer(bool tls = false)
      : context_(g_main_context_new()), loop_(g_main_loop_new(context_.get(), FALSE)) {
    g_main_context_push_thread_default(context_.get());
    shell::GErrorSlot error;
    shell::GObjectPtr<GTlsCertificate> certificate;
    if (tls) {
      const std::string pem = std::string(test_tls_certificate) + test_tls_key;
      certificate = shell::adopt(g_tls_certificate_new_from_pem(pem.c_str(), -1, error.out()));
      if (!certificate) throw std::runtime_error(error.message());
    }
    server_ = shell::adopt(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", certificate.get(), nullptr)));
    soup_server_add_handler(server_.get(), nullptr, &TestHttpServer::handle, this, nullptr);
    const auto options =
        static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY | (tls ? SOUP_SERVER_LISTEN_HTTPS : 0));
    if (!soup_server_listen_local(server_.get(), 0, options, error.out())) throw std::runtime_error(error.message());
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    g_main_context_pop_thread_default(context_.get());
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_.get());
      g_main_loop_run(loop_.get());
      g_main_context_pop_thread_default(context_.get());
    });
  }

  ~TestHttpServer() {
    on_server([this] {
      for (SoupServerMessage* message : streams_) soup_server_message_unpause(message);
      streams_.clear();
      soup_server_disconnect(server_.get());
      g_main_loop_quit(loop_.get());
    });
    thread_.join();
  }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return std::string(tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  bool tls() const { return soup_server_is_https(server_.get()); }

  // Streams opened on /stream so far, and the requests seen.
  int streams_opened() const {
    std::lock_guard lock(mutex_);
    return streams_opened_;
  }
  // Writes a comment line to every open stream and answers how many are still open: a
  // paused stream notices that its client left only when it writes.
  std::size_t ping_streams() {
    std::size_t open = 0;
    on_server([&] {
      static constexpr char ping[] = ": ping\n\n";
      for (SoupServerMessage* message : streams_) {
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, ping,
                                 sizeof ping - 1);
        soup_server_message_unpause(message);
      }
      open = streams_.size();
    });
    return open;
  }
  int requests_seen() const {
    std::lock_guard lock(mutex_);
    return requests_seen_;
  }
  // TCP connections that carried the requests seen, told apart by the client's port.
  std::size_t connections_seen() const {
    std::lock_guard lock(mutex_);
    return client_ports_.size();
  }
  // Waits until the streams have written `bytes` of pieces to their sockets in all, so that a
  // client on 127.0.0.1 has them buffered.
  void wait_written(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    written_cv_.wait(lock, [&] { return stream_bytes_written_ >= bytes; });
  }

  // Writes a piece to the latest stream; `stamp` may edit it on the server thread just before
  // (the benchmark writes the time into it).
  void write_piece(std::string piece, std::function<void(std::string&)> stamp = {}) {
    on_server([this, piece = std::move(piece), stamp = std::move(stamp)]() mutable {
      if (streams_.empty()) return;
      if (stamp) stamp(piece);
      SoupServerMessage* message = streams_.back();
      soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, piece.data(),
                               piece.size());
      soup_server_message_unpause(message);
    });
  }
  void end_stream() {
    on_server([this] {
      if (streams_.empty()) return;
      SoupServerMessage* message = streams_.back();
      streams_.pop_back();
      soup_message_body_complete(soup_server_message_get_response_body(message));
      soup_server_message_unpause(message);
    });
  }

 private:
  // Runs the job on the server thread and waits for it.
  void on_server(std::function<void()> job) {
    struct Call {
      std::function<void()> job;
      std::mutex mutex;
      std::condition_variable done_cv;
      bool done = false;
    } call;
    call.job = std::move(job);
    g_main_context_invoke(
        context_.get(),
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          c->job();
          std::lock_guard lock(c->mutex);
          c->done = true;
          c->done_cv.notify_one();
          return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock lock(call.mutex);
    call.done_cv.wait(lock, [&] { return call.done; });
  }

  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer data) {
    auto* self = static_cast<TestHttpServer*>(data);
    {
      std::lock_guard lock(self->mutex_);
      ++self->requests_seen_;
      GSocketAddress* client = soup_server_message_get_remote_address(message);
      if (G_IS_INET_SOCKET_ADDRESS(client)) {
        self->client_ports_.insert(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(client)));
      }
    }
    const std::string route = path;
    const auto param = [&](const char* key, const char* fallback) -> std::string {
      const char* value = query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
      return value ? value : fallback;
    };
    const auto reply = [&](unsigned status, const std::string& body) {
      soup_server_message_set_status(message, status, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
    };
    if (route == "/text") {
      soup_message_headers_append(soup_server_message_get_response_headers(message), "X-Test", "yes");
      reply(200, "hello");
    } else if (route == "/echo") {
      std::string body = std::string(soup_server_message_get_method(message)) + "\n";
      SoupMessageHeadersIter iter;
      soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
      const char* name = nullptr;
      const char* value = nullptr;
      while (soup_message_headers_iter_next(&iter, &name, &value)) body += std::string(name) + ": " + value + "\n";
      SoupMessageBody* request = soup_server_message_get_request_body(message);
      body += "\n" + std::string(request->data ? request->data : "", request->length);
      reply(200, body);
    } else if (route == "/big") {
      std::string body(std::stoul(param("bytes", "0")), '\0');
      for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(big_body_byte(i));
      reply(200, body);
    } else if (route == "/empty") {
      soup_server_message_set_status(message, 200, nullptr);
    } else if (route.rfind("/status/", 0) == 0) {
      const unsigned status = std::stoul(route.substr(8));
      std::string body = "status ";
      reply(status, body.append(std::to_string(status)));
    } else if (route == "/redirect") {
      soup_server_message_set_redirect(message, std::stoul(param("status", "302")), param("to", "/").c_str());
    } else if (route == "/stream") {
      soup_server_message_set_status(message, 200, nullptr);
      SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
      // The headers leave now; the server pauses by itself until a piece is written.
      self->streams_.push_back(message);
      // A client that goes away leaves the stream behind.
      g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* done, gpointer data) {
                         auto& streams = static_cast<TestHttpServer*>(data)->streams_;
                         std::erase(streams, done);
                       }),
                       self);
      g_signal_connect(message, "wrote-body-data", G_CALLBACK(+[](SoupServerMessage*, guint size, gpointer data) {
                         auto* server = static_cast<TestHttpServer*>(data);
                         std::lock_guard lock(server->mutex_);
                         server->stream_bytes_written_ += size;
                         server->written_cv_.notify_all();
                       }),
                       self);
      std::lock_guard lock(self->mutex_);
      ++self->streams_opened_;
    } else {
      reply(404, "not found");
    }
  }

  struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
  };
  struct LoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
  };
  std::unique_ptr<GMainContext, ContextUnref> context_;
  std::unique_ptr<GMainLoop, LoopUnref> loop_;
  shell::GObjectPtr<SoupServer> server_;
  int port_ = 0;
  std::thread thread_;
  std::vector<SoupServerMessage*> streams_;  // server thread only
  mutable std::mutex mutex_;
  std::condition_variable written_cv_;
  int streams_opened_ = 0;
  int requests_seen_ = 0;
  std::set<std::uint16_t> client_ports_;
  std::size_t stream_bytes_written_ = 0;
};

// A port on 127.0.0.1 that accepts TCP connections into its backlog and never answers.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 64);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// A port on 127.0.0.1 whose first connection gets `response` as raw bytes, written once the
// request's headers have arrived, and is then closed: a body that breaks off midway.
class RawResponseServer {
 public:
  explicit RawResponseServer(std::string response) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, response = std::move(response)] {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      for (std::size_t sent = 0; sent < response.size();) {
        const ssize_t wrote = ::write(client, response.data() + sent, response.size() - sent);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      ::close(client);
    });
  }
  ~RawResponseServer() {
    ::shutdown(fd_, SHUT_RDWR);  // ends an accept that no client reached
    thread_.join();
    ::close(fd_);
  }
  RawResponseServer(const RawResponseServer&) = delete;
  RawResponseServer& operator=(const RawResponseServer&) = delete;
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_;
  int port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens.
inline int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace ovra::testing
