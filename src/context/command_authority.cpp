/*
 * Compiles the capability's text patterns once, then answers two questions for each command call.
 * First, the access check looks the command up by its full name, lets a denial win, and collects
 * the grants whose origin and labels fit. Then the entries that passed are handed back to gather
 * the scopes the call carries, by scope id and by the manifest of the command's module. Queries
 * only read the tables filled at creation.
 */
#include "context/command_authority.hpp"

#include <algorithm>

namespace ovra::context {
namespace {

// One pattern that does not compile fails the whole list, so no grant is kept with part of its
// labels.
Result<std::vector<LabelPattern>> compile_labels(const std::vector<std::string>& texts) {
  std::vector<LabelPattern> patterns;
  for (const auto& text : texts) {
    auto pattern = LabelPattern::compile(text);
    if (!pattern) return fail(pattern.error());
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

// Used for the allowed and the denied grants alike, both checked against the same command scopes.
// The order of the grants within a key is kept.
Result<CommandAuthority::Table> compile_table(const std::map<std::string, std::vector<GrantEntry>>& grants,
                                              const std::map<std::uint64_t, ScopeValues>& scopes) {
  CommandAuthority::Table table;
  for (const auto& [key, entries] : grants) {
    auto& compiled = table[key];
    for (const auto& grant : entries) {
      AllowedCommandEntry entry;
      if (grant.context.remote_url_pattern) {
        auto pattern = UrlPattern::create(*grant.context.remote_url_pattern);
        if (!pattern) return fail(pattern.error());
        entry.remote = std::move(*pattern);
      }
      auto windows = compile_labels(grant.windows);
      if (!windows) return fail(windows.error());
      auto webviews = compile_labels(grant.webviews);
      if (!webviews) return fail(webviews.error());
      // Checked here so that a dangling id stops the build of the authority instead of silently
      // leaving a granted call without its scope.
      if (grant.scope_id && !scopes.contains(*grant.scope_id)) {
        return fail("grant of " + key + " names a missing command scope " + std::to_string(*grant.scope_id));
      }
      entry.windows = std::move(*windows);
      entry.webviews = std::move(*webviews);
      entry.scope_id = grant.scope_id;
      compiled.push_back(std::move(entry));
    }
  }
  return table;
}

// An empty list matches no label, so a grant with neither windows nor web views admits nothing.
bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [label](const LabelPattern& p) { return p.matches(label); });
}

bool context_matches(const AllowedCommandEntry& entry, const PageOrigin& origin) {
  // An entry without a URL pattern is for local pages only, and one with a pattern never admits a
  // local page, even if its URL would match.
  if (!entry.remote) return origin.local;
  if (origin.local) return false;
  const auto url = parse_url(origin.url);
  // A page URL that does not parse matches no remote entry.
  return url && entry.remote->test(*url);
}

// "plugin:window|close" → "window".
std::optional<std::string_view> module_of(std::string_view command) {
  constexpr std::string_view prefix = "plugin:";
  if (!command.starts_with(prefix)) return std::nullopt;
  command.remove_prefix(prefix.size());
  const auto bar = command.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  // The result is a view into the caller's command text. A name with the prefix but no bar, such
  // as "plugin:window", has no module.
  return command.substr(0, bar);
}

}  // namespace

// Both tables are compiled before anything is stored, and any failure returns the error in place
// of an authority.
Result<CommandAuthority> CommandAuthority::create(Manifests manifests, const ResolvedCapability& capability,
                                                  bool checks_host_commands) {
  CommandAuthority authority;
  auto allowed = compile_table(capability.allowed, capability.command_scopes);
  if (!allowed) return fail(allowed.error());
  auto denied = compile_table(capability.denied, capability.command_scopes);
  if (!denied) return fail(denied.error());
  authority.manifests_ = std::move(manifests);
  authority.allowed_ = std::move(*allowed);
  authority.denied_ = std::move(*denied);
  authority.command_scopes_ = capability.command_scopes;
  authority.global_scopes_ = capability.global_scopes;
  authority.checks_host_commands_ = checks_host_commands;
  return authority;
}

std::optional<std::vector<AllowedCommandEntry>> CommandAuthority::resolve_access(std::string_view command,
                                                                                 std::string_view window_label,
                                                                                 std::string_view webview_label,
                                                                                 const PageOrigin& origin) const {
  const std::string key(command);
  // One denied entry refuses the command everywhere: its labels and origin are not looked at.
  if (const auto denied = denied_.find(key); denied != denied_.end() && !denied->second.empty()) return std::nullopt;
  const auto grants = allowed_.find(key);
  if (grants == allowed_.end()) return std::nullopt;
  std::vector<AllowedCommandEntry> passing;
  for (const auto& entry : grants->second) {
    if (!context_matches(entry, origin)) continue;
    // Either label is enough. A grant for window "main" with no web view patterns still admits a
    // web view in that window.
    if (any_matches(entry.webviews, webview_label) || any_matches(entry.windows, window_label)) {
      passing.push_back(entry);
    }
  }
  if (passing.empty()) return std::nullopt;
  return passing;
}

// Expects the entries that the access check returned for this same command; it does not check
// access again.
GrantedScopes CommandAuthority::granted_scopes(std::string_view command,
                                               const std::vector<AllowedCommandEntry>& entries) const {
  GrantedScopes scopes;
  for (const auto& entry : entries) {
    if (!entry.scope_id) continue;
    if (const auto scope = command_scopes_.find(*entry.scope_id); scope != command_scopes_.end()) {
      scopes.command.push_back(scope->second);
    }
  }
  const auto module = module_of(command);
  if (!module) return scopes;
  // A core module's manifest is "core:<module>"; a service's manifest key is its name.
  for (const auto& manifest_key : {"core:" + std::string(*module), std::string(*module)}) {
    // The first manifest that exists decides, even when it has no global scope. For
    // "plugin:window|close", "core:window" is tried first, and "window" only if no such manifest
    // exists.
    if (!manifests_.contains(manifest_key)) continue;
    if (const auto global = global_scopes_.find(manifest_key); global != global_scopes_.end()) {
      scopes.global = global->second;
    }
    break;
  }
  return scopes;
}

// The keys come out sorted, as the map holds them. A key listed here can still be refused by a
// denied entry.
std::vector<std::string> CommandAuthority::granted_keys() const {
  std::vector<std::string> keys;
  keys.reserve(allowed_.size());
  for (const auto& [key, entries] : allowed_) keys.push_back(key);
  return keys;
}

Result<CommandAuthority> build_command_authority() {
  auto manifests = built_in_manifests();
  if (!manifests) return fail(manifests.error());
  const auto capability = built_in_capability();
  if (!capability) return fail(capability.error());
  return CommandAuthority::create(std::move(*manifests), *capability);
}

}  // namespace ovra::context
