#include "url/url_pattern.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace ovra {
namespace {

// "*" matches any run of characters; everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::optional<std::size_t> star;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star) {
      p = *star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// ":name" is a named group, whatever it follows.
bool opens_named_group(std::string_view text, std::size_t at) {
  return text[at] == ':' && at + 1 < text.size() && is_name_char(text[at + 1]);
}

// Pattern syntax that this subset does not take: groups, regular expressions, modifiers (also
// "*" after a wildcard), escapes and named parts.
Result<void> check_syntax(std::string_view component) {
  for (std::size_t i = 0; i < component.size(); ++i) {
    const auto c = static_cast<unsigned char>(component[i]);
    const bool repeated_wildcard = c == '*' && i + 1 < component.size() && component[i + 1] == '*';
    if (c >= 0x80 || c < 0x20 || opens_named_group(component, i) || repeated_wildcard ||
        std::string_view("(){}+?\\").find(static_cast<char>(c)) != std::string_view::npos) {
      return fail("unsupported URL pattern syntax: " + std::string(component));
    }
  }
  return {};
}

// The literal runs between the wildcards, empty ones included.
std::vector<std::string_view> literal_runs(std::string_view component) {
  std::vector<std::string_view> runs;
  std::size_t start = 0;
  for (auto star = component.find('*'); star != std::string_view::npos; star = component.find('*', start)) {
    runs.push_back(component.substr(start, star - start));
    start = star + 1;
  }
  runs.push_back(component.substr(start));
  return runs;
}

// Literal runs are canonicalised as the URL parser would write them; wildcards stay.
std::string encode_literals(std::string_view component, EncodeSet set) {
  const auto runs = literal_runs(component);
  std::string out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += '*';
    out += percent_encode(runs[i], set);
  }
  return out;
}

// Each literal run of a host pattern must itself parse as a host; an empty run beside a wildcard
// stands for nothing. A run that decodes to "*" could not be told from a wildcard, so it is refused.
Result<std::string> canonical_host_pattern(std::string_view host, bool special) {
  const auto runs = literal_runs(host);
  std::string out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += '*';
    if (runs[i].empty() && runs.size() > 1) continue;
    auto canonical = parse_host(runs[i], special);
    if (!canonical) return fail(canonical.error());
    if (canonical->find('*') != std::string::npos) return fail("an escaped wildcard in the host");
    out += *canonical;
  }
  return out;
}

}  // namespace

Result<UrlPattern> UrlPattern::create(std::string_view text) {
  const auto bad = [&](std::string_view why) {
    return fail("invalid URL pattern " + std::string(text) + ": " + std::string(why));
  };
  const auto colon = text.find(':');
  // A colon that opens a named group ("data:foobar") ends no scheme: the text is relative.
  if (colon == std::string_view::npos || colon == 0 || opens_named_group(text, colon)) return bad("no scheme");
  const auto scheme = ascii_lowercase(text.substr(0, colon));
  // "+" would be a modifier, so no scheme that holds one can be written literally.
  if (!std::all_of(scheme.begin(), scheme.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }) ||
      !(scheme[0] >= 'a' && scheme[0] <= 'z')) {
    return bad("the scheme must be literal");
  }
  const bool special = is_special_scheme(scheme);
  UrlPattern pattern;
  auto& parts = pattern.components_;
  std::array<bool, count> given{};
  parts[protocol] = scheme;
  given[protocol] = true;

  auto rest = text.substr(colon + 1);
  std::optional<std::string_view> search_text, hash_text;
  if (const auto at = rest.find('#'); at != std::string_view::npos) {
    hash_text = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  // A "?" right after a wildcard is its modifier, not the start of the query.
  for (std::size_t at = rest.find('?'); at != std::string_view::npos; at = rest.find('?', at + 1)) {
    if (at == 0 || rest[at - 1] != '*') {
      search_text = rest.substr(at + 1);
      rest = rest.substr(0, at);
      break;
    }
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto end = std::min(rest.find('/'), rest.size());
    auto authority = rest.substr(0, end);
    rest.remove_prefix(end);
    // The first "@" ends the user information; another one is left to the host, which refuses it.
    if (const auto at = authority.find('@'); at != std::string_view::npos) {
      const auto userinfo = authority.substr(0, at);
      if (auto syntax = check_syntax(userinfo); !syntax) return bad(syntax.error());
      const auto split = userinfo.find(':');
      parts[username] = encode_literals(userinfo.substr(0, split), EncodeSet::userinfo);
      given[username] = true;
      if (split != std::string_view::npos) {
        parts[password] = encode_literals(userinfo.substr(split + 1), EncodeSet::userinfo);
        given[password] = true;
      }
      authority.remove_prefix(at + 1);
    }
    // An IPv6 host would need the pattern syntax's escapes, which this subset does not take.
    if (authority.starts_with('[')) return bad("IPv6 hosts are not supported");
    const auto port_colon = authority.find(':');
    const auto host = authority.substr(0, port_colon);
    if (auto syntax = check_syntax(host); !syntax) return bad(syntax.error());
    auto canonical = canonical_host_pattern(host, special);
    if (!canonical) return bad(canonical.error());
    parts[hostname] = *canonical;
    given[hostname] = true;
    if (port_colon != std::string_view::npos) {
      const auto port_text = authority.substr(port_colon + 1);
      if (!std::all_of(port_text.begin(), port_text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '*'; })) {
        return bad("invalid port");
      }
      parts[port] = std::string(port_text);
      if (!port_text.empty() && port_text.find('*') == std::string_view::npos) {
        const auto value = parse_port(port_text);
        if (!value) return bad(value.error());
        // The scheme's default port is no port, as in a parsed URL.
        parts[port] = *value == default_port(scheme) ? "" : std::to_string(*value);
      }
      given[port] = true;
    }
  } else if (!rest.empty() || search_text || hash_text) {
    // No authority: the pattern admits only URLs without a host.
    given[hostname] = true;
  }
  if (given[hostname] && !given[port]) given[port] = true;  // port stays "": the default port only
  if (!rest.empty()) {
    if (auto syntax = check_syntax(rest); !syntax) return bad(syntax.error());
    parts[pathname] = encode_literals(rest, special ? EncodeSet::path : EncodeSet::c0_control);
    given[pathname] = true;
  }
  if (search_text) {
    if (auto syntax = check_syntax(*search_text); !syntax) return bad(syntax.error());
    parts[search] = encode_literals(*search_text, special ? EncodeSet::special_query : EncodeSet::query);
  }
  if (hash_text) {
    if (auto syntax = check_syntax(*hash_text); !syntax) return bad(syntax.error());
    parts[hash] = encode_literals(*hash_text, EncodeSet::fragment);
  }

  for (int c = 0; c < count; ++c) {
    if (!given[c] && c != search && c != hash && c != pathname) parts[c] = "*";
  }
  // Left out, empty, or a bare "/" path: any path, query and fragment.
  if (parts[pathname].empty() || parts[pathname] == "/") parts[pathname] = "*";
  if (parts[search].empty()) parts[search] = "*";
  if (parts[hash].empty()) parts[hash] = "*";
  return pattern;
}

bool UrlPattern::test(const UrlRecord& url) const {
  const std::array<std::string, count> values{
      url.scheme,      url.username,   url.password,           url.hostname(),
      url.port_text(), url.pathname(), url.query.value_or(""), url.fragment.value_or("")};
  for (int c = 0; c < count; ++c) {
    if (!glob_match(components_[c], values[c])) return false;
  }
  return true;
}

}  // namespace ovra
