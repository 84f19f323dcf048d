/*
 * Derives the request of the next hop from the current one, the response status and its location.
 * The target is resolved and admitted by the scope before the spec is copied and trimmed. The
 * sender feeds each result into the following hop, so a body or credential dropped once does not
 * return later.
 */
#include "shell/services/http_redirect.hpp"

#include <glib.h>
#include <strings.h>

#include <algorithm>
#include <array>

#include "shell/gobject_ptr.hpp"
#include "url/url.hpp"

namespace ovra::shell {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Sizes are compared first because strncasecmp reads a.size() characters from both views, which
  // need not end in a NUL.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool is_one_of(std::string_view name, const auto& names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return equals_ignoring_case(name, n); });
}

// Headers that carry a credential, including the providers' API-key headers.
bool is_credential(std::string_view name) {
  static constexpr std::array<std::string_view, 3> names = {"authorization", "cookie", "proxy-authorization"};
  static constexpr std::string_view key_suffix = "api-key";
  // The suffix test catches names such as "x-api-key"; the size check before it keeps the substr
  // offset from wrapping on shorter names.
  return is_one_of(name, names) || (name.size() >= key_suffix.size() &&
                                    equals_ignoring_case(name.substr(name.size() - key_suffix.size()), key_suffix));
}

// Headers that describe a request body, dropped with it.
bool is_body_header(std::string_view name) {
  static constexpr std::array<std::string_view, 4> names = {"content-type", "content-encoding", "content-language",
                                                            "content-location"};
  return is_one_of(name, names);
}

bool same_origin(const std::string& a, const std::string& b) {
  const auto left = parse_url(a);
  const auto right = parse_url(b);
  // A URL that fails to parse counts as another origin, so credentials are dropped in doubt.
  return left && right && left->scheme == right->scheme && left->host == right->host && left->port == right->port;
}

Result<std::string> resolve(const std::string& base, std::string_view location) {
  const std::string reference(location);
  // Against a base path /v1/chat, "items" resolves to /v1/items and "/items" to /items. The flag
  // keeps percent escapes encoded.
  GCharPtr resolved(g_uri_resolve_relative(base.c_str(), reference.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!resolved) return fail("invalid redirect location");
  return std::string(resolved.get());
}

}  // namespace

bool is_redirect_status(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<HttpRequestSpec> redirect_request(const HttpRequestSpec& current, unsigned status, std::string_view location,
                                         const GrantedScopes& scopes) {
  auto target = resolve(current.url, location);
  if (!target) return fail(target.error());
  auto admitted = admitted_url(*target, scopes);
  if (!admitted) return fail(admitted.error());

  HttpRequestSpec next = current;
  next.url = std::move(*admitted);
  // A 303 turns PUT into GET but leaves HEAD; a 301 turns only POST into GET. After 307 and 308
  // the method and body stay.
  const bool to_get = status == 303 ? !equals_ignoring_case(current.method, "HEAD")
                                    : (status == 301 || status == 302) && equals_ignoring_case(current.method, "POST");
  if (to_get) {
    next.method = "GET";
    next.body.reset();
    std::erase_if(next.headers, [](const HttpHeader& h) { return is_body_header(h.name); });
  }
  if (!same_origin(current.url, next.url)) {
    std::erase_if(next.headers, [](const HttpHeader& h) { return is_credential(h.name); });
  }
  return next;
}

}  // namespace ovra::shell
