/*
 * Turns a page's fetch arguments into a checked HttpRequestSpec or an error text.
 * read_fetch_payload splits a byte payload into arguments and body and passes the arguments to
 * read_client_config, which runs the field readers in turn and stops at the first failure. The URL
 * goes through admitted_url, which redirect handling calls as well, so a first request and its
 * later hops meet the same scope check. Nothing is kept between calls.
 */
#include "shell/services/http_client_config.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "shell/call_arguments.hpp"
#include "url/url.hpp"
#include "url/url_scope.hpp"

namespace ovra::shell {
namespace {

// RFC 9110 token characters: what a method and a header name may consist of.
bool is_token(std::string_view text) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because std::tolower is undefined for the negative values that
  // bytes above 127 take where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Framing and connection headers belong to the client; a page's own would corrupt the request.
bool is_client_managed(std::string_view name) {
  static constexpr std::array<std::string_view, 9> managed = {"host",       "content-length", "transfer-encoding",
                                                              "connection", "keep-alive",     "upgrade",
                                                              "te",         "trailer",        "proxy-connection"};
  // Header names ignore case, so "Content-Length" has to match "content-length"; entries of the
  // list must therefore stay in lower case.
  const std::string key = lower(name);
  return std::find(managed.begin(), managed.end(), key) != managed.end();
}

// JSON keeps non-negative integers as signed or unsigned, depending on where they came from.
std::optional<std::uint64_t> whole_number(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // The sign is tested before the conversion, since -1 read as unsigned would become a huge count.
  // A fraction, or a number written as 5.0, is no integer and yields nothing.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

// A null counts as left out, but any other value counts as set: "danger": false is refused just
// like an object.
bool is_set(const Json& config, const char* key) {
  const auto it = config.find(key);
  return it != config.end() && !it->is_null();
}

Result<std::string> read_method(const Json& config) {
  const auto it = config.find("method");
  if (it == config.end() || !it->is_string()) return fail("clientConfig.method must be a text");
  const std::string method = it->get<std::string>();
  // The lower-case copy serves only the comparison. Methods are case-sensitive, so the page's own
  // spelling is what gets returned.
  const std::string key = lower(method);
  // Tunnels and tracing are not requests a page sends.
  if (!is_token(method) || key == "connect" || key == "trace" || key == "track") {
    return fail("invalid HTTP method");
  }
  return method;
}

Result<std::vector<HttpHeader>> read_headers(const Json& config) {
  std::vector<HttpHeader> headers;
  const auto it = config.find("headers");
  if (it == config.end() || it->is_null()) return headers;
  if (!it->is_array()) return fail("clientConfig.headers must be a list of [name, value] pairs");
  for (const auto& pair : *it) {
    // The order matters: the size is known to be 2 before the elements are indexed, and both are
    // known to be strings before get_ref, which throws on another type.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return fail("clientConfig.headers must be a list of [name, value] pairs");
    }
    const auto& name = pair[0].get_ref<const std::string&>();
    const auto& value = pair[1].get_ref<const std::string&>();
    // A name that fails here may hold any bytes, line breaks included, so the error gives its
    // length instead of its text.
    if (!is_token(name)) return fail("invalid header name of " + std::to_string(name.size()) + " bytes");
    // The explicit length 3 keeps the NUL in the searched set; a view made from the bare literal
    // would end before it. A CR or LF could otherwise begin a new header line.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return fail("invalid value for header " + name + ": CR, LF and NUL are not allowed");
    }
    // Dropping comes after the checks, so a malformed value fails the call even for a header that
    // would be dropped. Repeated names are all kept, in order.
    if (!is_client_managed(name)) headers.push_back({name, value});
  }
  return headers;
}

Result<std::optional<Bytes>> read_body(const Json& config) {
  const auto it = config.find("data");
  // Null means no body at all, whereas an empty list goes on to produce a body of zero bytes.
  if (it == config.end() || it->is_null()) return std::optional<Bytes>();
  if (!it->is_array()) return fail("clientConfig.data must be a list of bytes or null");
  Bytes body;
  body.reserve(it->size());
  for (const auto& item : *it) {
    const auto byte = whole_number(item);
    // The range is checked before the narrowing cast, which would turn 256 into 0.
    if (!byte || *byte > 255) return fail("clientConfig.data must be a list of bytes or null");
    body.push_back(static_cast<std::uint8_t>(*byte));
  }
  return std::optional<Bytes>(std::move(body));
}

// A count that may be left out (null); `minimum` bounds it from below.
Result<std::optional<std::uint64_t>> read_count(const Json& config, const char* key, std::uint64_t minimum) {
  const auto it = config.find(key);
  // Success with an empty inner optional means "left out"; a failed Result means a bad value.
  // Callers have to test both levels.
  if (it == config.end() || it->is_null()) return std::optional<std::uint64_t>();
  const auto count = whole_number(*it);
  if (!count || *count < minimum) {
    return fail(std::string("clientConfig.") + key + " must be a whole number of at least " + std::to_string(minimum));
  }
  return count;
}

}  // namespace

Result<std::string> admitted_url(std::string_view url, const GrantedScopes& scopes) {
  auto normalized = normalize_url(url);
  if (!normalized) return fail("invalid URL: " + normalized.error());
  // The scope judges the normalized text, and that same text is returned, so the URL that was
  // checked is the one that gets sent.
  if (!scope_admits_url(scopes, *normalized)) return fail(url_not_allowed_message(*normalized));
  return normalized;
}

Result<HttpRequestSpec> read_client_config(const Json& args, const GrantedScopes& scopes) {
  const auto found = args.find("clientConfig");
  if (found == args.end() || !found->is_object()) return fail("clientConfig must be an object");
  const Json& config = *found;

  if (is_set(config, "proxy")) return fail("clientConfig.proxy is not allowed: requests use the system proxy settings");
  if (is_set(config, "danger")) return fail("clientConfig.danger is not allowed: TLS certificates are always checked");

  HttpRequestSpec spec;
  auto method = read_method(config);
  if (!method) return fail(method.error());
  spec.method = std::move(*method);

  const auto url = config.find("url");
  if (url == config.end() || !url->is_string()) return fail("clientConfig.url must be a text");
  auto admitted = admitted_url(url->get_ref<const std::string&>(), scopes);
  if (!admitted) return fail(admitted.error());
  spec.url = std::move(*admitted);

  auto headers = read_headers(config);
  if (!headers) return fail(headers.error());
  spec.headers = std::move(*headers);

  auto body = read_body(config);
  if (!body) return fail(body.error());
  spec.body = std::move(*body);

  // Zero is a valid count: the sender then follows no redirect and hands the redirect response
  // itself to the page.
  auto redirections = read_count(config, "maxRedirections", 0);
  if (!redirections) return fail(redirections.error());
  // The cap is applied in 64 bits before narrowing: 4294967296 becomes 1000, where a bare cast to
  // a 32-bit unsigned would give 0. A count left out keeps the spec's default.
  if (*redirections) spec.max_redirections = static_cast<unsigned>(std::min<std::uint64_t>(**redirections, 1000));

  auto timeout = read_count(config, "connectTimeout", 1);
  if (!timeout) return fail(timeout.error());
  if (*timeout) spec.connect_timeout = std::chrono::milliseconds(**timeout);
  return spec;
}

Result<HttpRequestSpec> read_fetch_payload(const Payload& payload, const GrantedScopes& scopes) {
  const auto* framed = std::get_if<Bytes>(&payload);
  if (!framed) return read_client_config(std::get<Json>(payload), scopes);
  // The first zero byte is the separator; later ones belong to the body. With 40 bytes of JSON, a
  // zero at index 40 and 3 more bytes, the arguments get 40 bytes and the body 3.
  const auto end_of_args = std::find(framed->begin(), framed->end(), std::uint8_t{0});
  if (end_of_args == framed->end()) return fail("the body must follow the arguments after a zero byte");
  const auto args = parse_call_arguments(std::string_view(reinterpret_cast<const char*>(framed->data()),
                                                          static_cast<std::size_t>(end_of_args - framed->begin())));
  if (!args) return fail(args.error());
  auto spec = read_client_config(*args, scopes);
  if (!spec) return spec;
  // Even an empty data list counts as a body here and is refused, so a request never has two
  // sources for its body.
  if (spec->body) return fail("clientConfig.data must be null when the body follows the arguments");
  // The body is set even when nothing follows the separator, which gives an empty body rather than
  // none.
  spec->body.emplace(end_of_args + 1, framed->end());
  return spec;
}

}  // namespace ovra::shell
