// The request a page asks the HTTP service to send: its clientConfig, read and checked before
// anything leaves the host.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/command.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequestSpec {
  static constexpr unsigned default_max_redirections = 20;

  std::string method;
  std::string url;  // normalized and admitted by the scope
  std::vector<HttpHeader> headers;
  std::optional<Bytes> body;
  unsigned max_redirections = default_max_redirections;
  std::optional<std::chrono::milliseconds> connect_timeout;
};

// Reads {clientConfig: {method, url, headers, data, maxRedirections, connectTimeout, proxy, danger}}.
// A page may neither set a proxy nor relax TLS checks; header values with CR, LF or NUL are
// refused; headers that the client itself manages (Host, Content-Length, ...) are dropped.
// Error texts never carry a header value.
Result<HttpRequestSpec> read_client_config(const Json& args, const GrantedScopes& scopes);

// The arguments of "fetch" as a page sends them: JSON as read by `read_client_config`, or, so
// that a request body crosses the bridge once and as bytes, the raw byte payload
// `<arguments as JSON text> 0x00 <body>` (JSON text never holds a zero byte), whose
// clientConfig.data must then be absent or null.
Result<HttpRequestSpec> read_fetch_payload(const Payload& payload, const GrantedScopes& scopes);

// Whether the URL is well formed and within the scope; the normalized URL when so.
Result<std::string> admitted_url(std::string_view url, const GrantedScopes& scopes);

}  // namespace ovra::shell
