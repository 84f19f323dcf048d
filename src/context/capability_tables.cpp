/*
 * Turns the generated text rows into the typed manifests and grant tables that the command
 * authority is built from. Word lists are split at spaces and scope lists are parsed as JSON; the
 * first scope list that does not parse ends the build of its table with an error. Manifests are
 * created before the permissions and sets that are put into them, so the row groups must be read
 * in that order.
 */
#include "context/capability_tables.hpp"

namespace ovra::context {
namespace {

// "a b" gives "a" and "b", and empty text gives an empty list. Two spaces in a row would give an
// empty word between them.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto space = text.find(' ');
    out.emplace_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out;
}

Result<std::vector<Json>> json_list(std::string_view text) {
  // With exceptions off, a syntax error gives a discarded value, which is not an array, so broken
  // JSON and JSON of another kind fail alike. Empty text fails too.
  auto value = Json::parse(text, nullptr, false);
  if (!value.is_array()) return fail("generated scope list is not a JSON array: " + std::string(text));
  return std::vector<Json>(value.begin(), value.end());
}

// Keeps an absent list apart from an empty one: "" gives no list, while "[]" gives a list without
// values.
Result<std::optional<std::vector<Json>>> optional_json_list(std::string_view text) {
  if (text.empty()) return std::optional<std::vector<Json>>{};
  auto list = json_list(text);
  if (!list) return fail(list.error());
  return std::optional<std::vector<Json>>(std::move(*list));
}

Result<ScopeValues> scope_values(std::string_view allow, std::string_view deny) {
  auto allowed = json_list(allow);
  if (!allowed) return fail(allowed.error());
  auto denied = json_list(deny);
  if (!denied) return fail(denied.error());
  return ScopeValues{std::move(*allowed), std::move(*denied)};
}

}  // namespace

Result<Manifests> built_in_manifests() {
  Manifests manifests;
  for (const auto& row : generated::manifest_rows) {
    manifests[std::string(row.key)].default_set = PermissionSet{"default", "", words(row.default_members)};
  }
  for (const auto& row : generated::permission_rows) {
    auto allow = optional_json_list(row.scope_allow);
    if (!allow) return fail(allow.error());
    auto deny = optional_json_list(row.scope_deny);
    if (!deny) return fail(deny.error());
    // The key must have come from a manifest row: at() throws for an unknown one rather than
    // returning an error.
    manifests.at(std::string(row.manifest))
        .permissions.emplace(row.identifier, Permission{std::string(row.identifier),
                                                        std::nullopt,
                                                        {words(row.allow), words(row.deny)},
                                                        {std::move(*allow), std::move(*deny)},
                                                        std::nullopt,
                                                        0});
  }
  for (const auto& row : generated::set_rows) {
    manifests.at(std::string(row.manifest))
        .permission_sets.emplace(row.identifier, PermissionSet{std::string(row.identifier), "", words(row.members)});
  }
  return manifests;
}

Result<ResolvedCapability> built_in_capability() {
  ResolvedCapability capability;
  for (const auto& row : generated::grant_rows) {
    // Denied and allowed grants share one row format and differ only in the table they go to.
    // Appending keeps the row order within a key.
    auto& table = row.denied ? capability.denied : capability.allowed;
    table[std::string(row.key)].push_back(
        GrantEntry{ExecutionContext{}, words(row.windows), words(row.webviews),
                   row.scope_id == 0 ? std::nullopt : std::optional<std::uint64_t>(row.scope_id)});
  }
  for (const auto& row : generated::command_scope_rows) {
    auto scope = scope_values(row.allow, row.deny);
    if (!scope) return fail(scope.error());
    // Should an id occur twice, its first scope stays, since emplace does not replace.
    capability.command_scopes.emplace(row.id, std::move(*scope));
  }
  for (const auto& row : generated::global_scope_rows) {
    auto scope = scope_values(row.allow, row.deny);
    if (!scope) return fail(scope.error());
    capability.global_scopes.emplace(std::string(row.key), std::move(*scope));
  }
  return capability;
}

}  // namespace ovra::context
