/*
 * Turns an absolute URL into a UrlRecord and writes a record back as text. parse_url trims the
 * input, reads the scheme, cuts off fragment and query, then hands the rest to parse_authority and
 * parse_path or keeps it as one opaque path. The scheme has to come first, because whether it is
 * special decides the separators, the host rules and the encode sets used later. parse_host sends
 * a host to the IPv6 or IPv4 parser or checks it as a name. Components are stored already escaped,
 * so serialize only joins them.
 */
#include "url/url.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/utf8.hpp"

namespace ovra {
namespace {

// Twice 2^32, so a saturated part stays above the largest limit parse_ipv4 tests, which is 2^32
// for an address of one part.
constexpr std::uint64_t ipv4_too_big = std::uint64_t{1} << 33;

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Precondition: c is a hex digit. 'F' is lowered first and gives 'f' - 'a' + 10 = 15.
int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return to_lower(c) - 'a' + 10;
}

// Bytes outside printable ASCII are escaped in all sets, so a multi-byte UTF-8 character becomes
// one %XX per byte. "%" is in no set, so escapes already in the input pass through and are not
// escaped twice.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7e) return true;
  auto any_of = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return any_of(" \"<>`");
    case EncodeSet::query:
      return any_of(" \"#<>");
    case EncodeSet::special_query:
      return any_of(" \"#<>'");
    case EncodeSet::path:
      return any_of(" \"#<>?`{}");
    case EncodeSet::userinfo:
      return any_of(" \"#<>?`{}/:;=@[\\]^|");
  }
  return true;
}

// A "%" without two hex digits after it is kept as it is. The result may hold control or non-ASCII
// bytes, so parse_host runs its checks after decoding.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex(text[i + 1]) && is_ascii_hex(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Returns at least one part even for empty text, so callers may use back() at once; "a..b" gives
// "a", "" and "b". The parts are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// One dotted part of an IPv4 address in decimal, octal ("0" prefix) or hex ("0x"); values past
// 32 bits saturate, so the caller still sees a number that is too big.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  // A bare "0x" has no digits left at this point and counts as 0.
  std::uint64_t value = 0;
  for (const char c : part) {
    const bool ok = radix == 16 ? is_ascii_hex(c) : radix == 8 ? (c >= '0' && c <= '7') : is_ascii_digit(c);
    if (!ok) return std::nullopt;
    // Clamping at each step keeps the next product far below 64 bits, however many digits follow.
    value =
        std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(hex_value(c)), ipv4_too_big);
  }
  return value;
}

// Decides whether parse_host must treat a name as an IPv4 address. One trailing dot is ignored.
bool ends_in_a_number(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address: " + std::string(host));
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return fail("invalid IPv4 address: " + std::string(host));
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("invalid IPv4 address: " + std::string(host));
  }
  // The last part fills all the bytes the earlier ones leave. "127.1" has two parts, so the limit
  // is 1 << 24 and the result is (127 << 24) + 1, or 127.0.0.1.
  const auto tail_limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= tail_limit) return fail("invalid IPv4 address: " + std::string(host));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(address >> 24),
                static_cast<unsigned>((address >> 16) & 0xff), static_cast<unsigned>((address >> 8) & 0xff),
                static_cast<unsigned>(address & 0xff));
  return std::string(text);
}

// Takes the text between the brackets. Pieces are filled from the left, those after "::" are then
// moved to the right end, and the result is written back with brackets.
Result<std::string> parse_ipv6(std::string_view input) {
  const auto bad = [&] { return fail("invalid IPv6 address: " + std::string(input)); };
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  // Past the end this gives NUL, which is no digit, dot or colon, so lookahead needs no bounds
  // checks.
  const auto at = [&](std::size_t k) { return k < input.size() ? input[k] : '\0'; };
  if (at(0) == ':') {
    if (at(1) != ':') return bad();
    i = 2;
    // Holds the index of the first piece after the gap. The gap itself takes up one piece, so "::"
    // stands for at least one zero.
    compress = ++piece;
  }
  while (i < input.size()) {
    if (piece == 8) return bad();
    // The single colon after a piece is consumed below, so a colon here is the second of a "::",
    // and only one of those may occur.
    if (input[i] == ':') {
      if (compress) return bad();
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && i < input.size() && is_ascii_hex(input[i])) {
      value = value * 16 + static_cast<unsigned>(hex_value(input[i]));
      ++i;
      ++length;
    }
    if (at(i) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return bad();
      // The digits were read as hex, so step back and read them again as decimal.
      i -= length;
      if (piece > 6) return bad();
      std::size_t numbers_seen = 0;
      while (i < input.size()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[i] == '.' && numbers_seen < 4)
            ++i;
          else
            return bad();
        }
        if (!is_ascii_digit(at(i))) return bad();
        while (is_ascii_digit(at(i))) {
          const auto number = static_cast<unsigned>(input[i] - '0');
          // A digit after a leading 0 is refused, so "01" is not a valid part here, unlike in
          // parse_ipv4_number.
          if (!ipv4_piece)
            ipv4_piece = number;
          else if (*ipv4_piece == 0)
            return bad();
          else
            ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return bad();
          ++i;
        }
        // Two decimal numbers share a piece: "1.2" gives 1 * 0x100 + 2 = 0x102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return bad();
      break;
    }
    if (at(i) == ':') {
      ++i;
      // A single colon at the end has no piece after it.
      if (i >= input.size()) return bad();
    } else if (i < input.size()) {
      return bad();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces after the gap to the end, last one first. For "::1", compress is 1 and
    // piece is 2, so one swap takes the 1 from index 1 to index 7 and leaves zeros before it.
    auto swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return bad();
  }

  // Serialise: the first longest run of two or more zero pieces becomes "::".
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t k = 0; k < 8;) {
    if (address[k] != 0) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < 8 && address[end] == 0) ++end;
    // The strict comparison keeps the first of equal runs, and the starting length of 1 leaves a
    // lone zero written as "0".
    if (end - k > best_length) {
      best_start = k;
      best_length = end - k;
    }
    k = end;
  }
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t k = 0; k < 8; ++k) {
    if (ignore_zero && address[k] == 0) continue;
    ignore_zero = false;
    if (k == best_start) {
      // A piece before the gap has already written its own colon, so one more completes the "::";
      // at index 0 both are needed.
      out += k == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    char text[5];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(address[k]));
    out += text;
    if (k != 7) out += ':';
  }
  return out + "]";
}

bool is_forbidden_host_code_point(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte < 0x20 || c == '%' || byte == 0x7f;
}

bool is_single_dot(std::string_view segment) { return segment == "." || ascii_lowercase(segment) == "%2e"; }

// The path encode set leaves "%" alone, so an escaped dot reaches this test as typed, in either
// case.
bool is_double_dot(std::string_view segment) {
  const auto s = ascii_lowercase(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// The authority: userinfo split off at the last "@", then host and port.
Result<void> parse_authority(std::string_view authority, UrlRecord& url, bool special) {
  auto host_port = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto userinfo = authority.substr(0, at);
    host_port = authority.substr(at + 1);
    if (host_port.empty()) return fail("host missing");
    // The first colon ends the username. Later ones belong to the password and are escaped as %3A.
    const auto colon = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, colon), EncodeSet::userinfo);
    if (colon != std::string_view::npos) url.password = percent_encode(userinfo.substr(colon + 1), EncodeSet::userinfo);
  }
  std::size_t port_colon = std::string_view::npos;
  // Colons inside brackets belong to an IPv6 address: in "[::1]:8080" only the last one starts the
  // port.
  bool in_brackets = false;
  for (std::size_t i = 0; i < host_port.size(); ++i) {
    if (host_port[i] == '[') in_brackets = true;
    if (host_port[i] == ']') in_brackets = false;
    if (host_port[i] == ':' && !in_brackets) {
      port_colon = i;
      break;
    }
  }
  const auto host_text = host_port.substr(0, port_colon);
  if (host_text.empty() && (special || port_colon != std::string_view::npos)) return fail("host missing");
  auto host = parse_host(host_text, special);
  if (!host) return fail(host.error());
  url.host = std::move(*host);
  // A colon with nothing after it, as in "host:", leaves the port unset.
  if (port_colon != std::string_view::npos && port_colon + 1 < host_port.size()) {
    auto port = parse_port(host_port.substr(port_colon + 1));
    if (!port) return fail(port.error());
    // Needs url.scheme to be set already: "https" with 443 leaves the port absent, so both
    // spellings serialise alike.
    if (*port != default_port(url.scheme)) url.port = *port;
  }
  return {};
}

// Path segments, with "." and ".." resolved; special schemes take "\" as "/".
void parse_path(std::string_view input, UrlRecord& url, bool special) {
  const auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
  if (!input.empty() && is_separator(input[0])) input.remove_prefix(1);
  std::string buffer;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    const bool at_end = i == input.size();
    if (!at_end && !is_separator(input[i])) {
      buffer += percent_encode(input.substr(i, 1), EncodeSet::path);
      continue;
    }
    if (is_double_dot(buffer)) {
      // At the root there is nothing to remove, so extra ".." segments have no effect.
      if (!url.path.empty()) url.path.pop_back();
      // A dot segment at the end leaves an empty segment to keep the trailing slash: "/a/b/.."
      // becomes "/a/".
      if (at_end) url.path.emplace_back();
    } else if (is_single_dot(buffer)) {
      if (at_end) url.path.emplace_back();
    } else {
      url.path.push_back(buffer);
    }
    buffer.clear();
  }
}

}  // namespace

Result<std::uint16_t> parse_port(std::string_view text) {
  // Empty text passes this test and would give 0, so callers check for it first.
  if (!std::all_of(text.begin(), text.end(), is_ascii_digit)) return fail("invalid port: " + std::string(text));
  unsigned long value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Testing after each digit stops long input before value can overflow; leading zeros are
    // accepted, so "0080" is 80.
    if (value > 65535) return fail("invalid port: " + std::string(text));
  }
  return static_cast<std::uint16_t>(value);
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), to_lower);
  return out;
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (in_set(byte, set)) {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Special means having a default port, so a scheme added to default_port also gets the special
// parsing rules.
bool is_special_scheme(std::string_view scheme) { return default_port(scheme).has_value(); }

Result<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails here too, so the size() - 2 below cannot wrap around.
    if (input.back() != ']') return fail("invalid IPv6 address: " + std::string(input));
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Hosts of other schemes keep their case and escapes and are never read as IPv4.
  if (!special) {
    for (const char c : input) {
      if (c != '%' && is_forbidden_host_code_point(c)) return fail("invalid host: " + std::string(input));
    }
    return percent_encode(input, EncodeSet::c0_control);
  }
  // Decoding comes before the checks so that escapes cannot hide a character: "ex%61mple.com"
  // becomes "example.com", while "a%2Fb" yields a "/" and is refused.
  const auto domain = percent_decode(input);
  if (std::any_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return fail("host is not ASCII: " + std::string(input));
  }
  auto ascii = ascii_lowercase(domain);
  if (ascii.empty()) return fail("host missing");
  if (std::any_of(ascii.begin(), ascii.end(), is_forbidden_domain_code_point)) {
    return fail("invalid host: " + std::string(input));
  }
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

Result<UrlRecord> parse_url(std::string_view raw) {
  if (!is_valid_utf8(raw)) return fail("URL is not valid UTF-8");
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  // Tabs and line breaks are dropped from the middle of the URL as well, before any delimiter is
  // looked for.
  std::string input;
  std::copy_if(raw.begin(), raw.end(), std::back_inserter(input),
               [](char c) { return c != '\t' && c != '\n' && c != '\r'; });

  UrlRecord url;
  const auto colon = input.find(':');
  if (input.empty() || !is_ascii_alpha(input[0]) || colon == std::string::npos ||
      !std::all_of(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(colon),
                   [](char c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; })) {
    return fail("not an absolute URL: " + input);
  }
  url.scheme = ascii_lowercase(std::string_view(input).substr(0, colon));
  if (url.scheme == "file") return fail("unsupported URL scheme: file");
  const bool special = is_special_scheme(url.scheme);
  std::string_view rest = std::string_view(input).substr(colon + 1);

  // Query and fragment end the URL whatever came before them.
  std::optional<std::string_view> query, fragment;
  // The fragment is cut off before the query, so a "?" after the "#" stays in the fragment.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }

  const auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
  if (special || rest.starts_with("//")) {
    // Special schemes take any number of leading separators, even none, so "http:a", "http:/a" and
    // "http:\\a" all have the host "a". Others need exactly "//", and a third slash starts the
    // path.
    if (special) {
      while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    } else {
      rest.remove_prefix(2);
    }
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    if (auto authority = parse_authority(rest.substr(0, end), url, special); !authority) return fail(authority.error());
    rest.remove_prefix(end);
    if (special || !rest.empty()) parse_path(rest, url, special);
  } else if (rest.starts_with('/')) {
    parse_path(rest, url, special);
  } else {
    url.opaque_path = true;
    // With no leading slash the rest is one segment, and dots and slashes in it are not resolved.
    url.path.push_back(percent_encode(rest, EncodeSet::c0_control));
  }
  // The special set also escapes the single quote.
  if (query) url.query = percent_encode(*query, special ? EncodeSet::special_query : EncodeSet::query);
  if (fragment) url.fragment = percent_encode(*fragment, EncodeSet::fragment);
  return url;
}

// An opaque path is returned without a slash; otherwise each segment gets one in front, so a
// single empty segment gives "/".
std::string UrlRecord::pathname() const {
  if (opaque_path) return path.empty() ? "" : path.front();
  std::string out;
  for (const auto& segment : path) out += "/" + segment;
  return out;
}

std::string UrlRecord::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path.front().empty()) {
    // Without a host, a path that begins with an empty segment would print as "//x" and be read
    // back as an authority. The "/." prevents this, and parse_path drops it again when the text is
    // parsed.
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<std::string> normalize_url(std::string_view input) {
  auto url = parse_url(input);
  if (!url) return fail(url.error());
  return url->serialize();
}

}  // namespace ovra
