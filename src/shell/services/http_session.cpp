#include "shell/services/http_session.hpp"

namespace ovra::shell {
namespace {

// Streams hold their connection for as long as an answer is being written; keep enough so that
// parallel chats and speech requests never wait for each other.
constexpr int max_connections = 256;
constexpr int max_connections_per_host = 64;

}  // namespace

GObjectPtr<SoupSession> make_http_session(GTlsDatabase* tls_database) {
  auto session = adopt(SOUP_SESSION(g_object_new(SOUP_TYPE_SESSION, "timeout", 0u, "max-conns", max_connections,
                                                 "max-conns-per-host", max_connections_per_host, nullptr)));
  if (tls_database) g_object_set(session.get(), "tls-database", tls_database, nullptr);
  return session;
}

}  // namespace ovra::shell
