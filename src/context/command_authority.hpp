// The command-permission authority: decides which "plugin:" commands a page may call, from which
// window and origin, and which scope values travel with a granted call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/granted_scopes.hpp"
#include "base/result.hpp"
#include "context/capability_tables.hpp"
#include "context/label_pattern.hpp"
#include "context/page_origin.hpp"
#include "context/permission_manifest.hpp"
#include "url/url_pattern.hpp"

namespace ovra::context {

struct AllowedCommandEntry {
  std::optional<UrlPattern> remote;  // absent: the entry is for local pages
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::uint64_t> scope_id;
};

// Built once and never changed, so any thread may query it without a lock.
class CommandAuthority {
 public:
  using Table = std::map<std::string, std::vector<AllowedCommandEntry>>;

  // Compiles the label and URL patterns; fails on a pattern that does not compile or an entry
  // that names a command scope that is not there.
  static Result<CommandAuthority> create(Manifests manifests, const ResolvedCapability& capability,
                                         bool checks_host_commands = false);

  // The grants of `command` that admit this window, web view and origin, in table order; none
  // when the command has a denied entry or no grant passes.
  std::optional<std::vector<AllowedCommandEntry>> resolve_access(std::string_view command,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 const PageOrigin& origin) const;

  // The scopes a granted call carries: the command scopes its entries name, and the global
  // scope of the manifest behind the command's module.
  GrantedScopes granted_scopes(std::string_view command, const std::vector<AllowedCommandEntry>& entries) const;

  // Whether the host's own commands (no "plugin:" prefix) are checked too.
  bool checks_host_commands() const { return checks_host_commands_; }

  std::vector<std::string> granted_keys() const;
  const Manifests& manifests() const { return manifests_; }
  const Table& allowed() const { return allowed_; }
  const Table& denied() const { return denied_; }
  const std::map<std::uint64_t, ScopeValues>& command_scopes() const { return command_scopes_; }
  const std::map<std::string, ScopeValues>& global_scopes() const { return global_scopes_; }

 private:
  CommandAuthority() = default;

  Manifests manifests_;
  Table allowed_;
  Table denied_;
  std::map<std::uint64_t, ScopeValues> command_scopes_;
  std::map<std::string, ScopeValues> global_scopes_;
  bool checks_host_commands_ = false;
};

// The authority of this program's capability, from the tables generated at build time.
Result<CommandAuthority> build_command_authority();

}  // namespace ovra::context
