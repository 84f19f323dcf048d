/*
 * Decides whether a URL passes a scope by compiling each granted value into a pattern and testing
 * the parsed URL against it. Denied values are tried first and settle the answer on a match;
 * allowed ones come after. Patterns are compiled anew on each check.
 */
#include "url/url_scope.hpp"

#include <optional>

#include "url/url_pattern.hpp"

namespace ovra {
namespace {

std::optional<UrlPattern> pattern_of(const Json& value) {
  const Json* text = &value;
  if (value.is_object()) {
    const auto url = value.find("url");
    if (url == value.end()) return std::nullopt;
    text = &*url;
  }
  if (!text->is_string()) return std::nullopt;
  auto pattern = UrlPattern::create(text->get_ref<const std::string&>());
  if (!pattern) return std::nullopt;
  return std::move(*pattern);
}

// A value that is no valid pattern counts as matching when `unusable_matches`.
bool any_matches(const GrantedScopes& scopes, std::vector<Json> ScopeValues::*list, const UrlRecord& url,
                 bool unusable_matches) {
  const auto matches = [&](const ScopeValues& scope) {
    for (const auto& value : scope.*list) {
      const auto pattern = pattern_of(value);
      if (pattern ? pattern->test(url) : unusable_matches) return true;
    }
    return false;
  };
  // A match in either the command's values or the global ones is enough, so a global denial
  // overrides a command's own allowance.
  for (const auto& scope : scopes.command) {
    if (matches(scope)) return true;
  }
  return matches(scopes.global);
}

}  // namespace

bool scope_admits_url(const GrantedScopes& scopes, const std::string& normalized) {
  const auto url = parse_url(normalized);
  // Refused before any value is read, so even a match-all pattern cannot admit it.
  if (!url) return false;
  if (any_matches(scopes, &ScopeValues::deny, *url, true)) return false;
  return any_matches(scopes, &ScopeValues::allow, *url, false);
}

std::string url_not_allowed_message(std::string_view url) {
  return "url not allowed on the configured scope: " + std::string(url);
}

}  // namespace ovra
