// The permission manifests and the capability as resolved against them when the program is built
// (scripts/resolve-capability.mjs): generated rows, and the typed tables made from them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/granted_scopes.hpp"
#include "base/result.hpp"
#include "context/permission_manifest.hpp"

namespace ovra::context {

// Local, or remote for pages whose URL matches the pattern.
struct ExecutionContext {
  std::optional<std::string> remote_url_pattern;

  bool operator==(const ExecutionContext&) const = default;
};

// One grant of one command key, with its label patterns still as text.
struct GrantEntry {
  ExecutionContext context;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::optional<std::uint64_t> scope_id;

  bool operator==(const GrantEntry&) const = default;
};

struct ResolvedCapability {
  std::map<std::string, std::vector<GrantEntry>> allowed;  // command key → grants, in grant order
  std::map<std::string, std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  std::map<std::string, ScopeValues> global_scopes;  // by manifest key
};

// The manifests and the resolved capability of this build.
Result<Manifests> built_in_manifests();
Result<ResolvedCapability> built_in_capability();

namespace generated {

// Lists are words joined by single spaces; scope lists are JSON array texts, "" when absent.
struct ManifestRow {
  std::string_view key;
  std::string_view default_members;
};
struct PermissionRow {
  std::string_view manifest;
  std::string_view identifier;
  std::string_view allow;
  std::string_view deny;
  std::string_view scope_allow;
  std::string_view scope_deny;
};
struct SetRow {
  std::string_view manifest;
  std::string_view identifier;
  std::string_view members;
};
// All grants are for local pages.
struct GrantRow {
  bool denied;
  std::string_view key;
  std::string_view windows;
  std::string_view webviews;
  std::uint64_t scope_id;  // 0: none
};
struct CommandScopeRow {
  std::uint64_t id;
  std::string_view allow;
  std::string_view deny;
};
struct GlobalScopeRow {
  std::string_view key;
  std::string_view allow;
  std::string_view deny;
};

extern const std::span<const ManifestRow> manifest_rows;
extern const std::span<const PermissionRow> permission_rows;
extern const std::span<const SetRow> set_rows;
extern const std::span<const GrantRow> grant_rows;
extern const std::span<const CommandScopeRow> command_scope_rows;
extern const std::span<const GlobalScopeRow> global_scope_rows;

}  // namespace generated
}  // namespace ovra::context
