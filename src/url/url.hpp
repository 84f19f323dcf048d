// A URL parser and serialiser after the WHATWG URL standard, for absolute URLs: the special
// schemes http, https, ws, wss and ftp, and other schemes with an authority, a path or an opaque
// path (mailto:, tel:). No IDNA: a host that is not ASCII after percent-decoding is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace ovra {

struct UrlRecord {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialised: "example.com", "127.0.0.1", "[::1]"
  std::optional<std::uint16_t> port;  // absent when missing or the scheme's default
  bool opaque_path = false;           // "mailto:x": path holds the one opaque segment
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The components as a URL pattern sees them.
  std::string hostname() const { return host.value_or(""); }
  std::string port_text() const { return port ? std::to_string(*port) : ""; }
  std::string pathname() const;
  std::string serialize() const;
};

// Code points that a URL component escapes as %XX (bytes of the UTF-8 form).
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

std::string percent_encode(std::string_view text, EncodeSet set);

std::string ascii_lowercase(std::string_view text);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses an absolute URL; no base URL.
Result<UrlRecord> parse_url(std::string_view input);

// A port number; fails past 65535 or on anything but digits.
Result<std::uint16_t> parse_port(std::string_view text);

// Parses and serialises a host as the URL parser does for the given kind of scheme.
Result<std::string> parse_host(std::string_view input, bool special);

// The serialised form of an absolute URL, as the HTTP client receives it.
Result<std::string> normalize_url(std::string_view input);

}  // namespace ovra
