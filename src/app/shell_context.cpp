/*
 * Translates the application context into the plain values and callbacks the shell works with. The
 * two lambdas hold their own copies of the asset table and the authority pointer, so neither
 * refers back to the context passed in.
 */
#include "app/shell_context.hpp"

#include "build_settings.hpp"

namespace ovra::app {

shell::ShellContext shell_context_from(const context::AppContext& context) {
  shell::ShellContext shell;
  shell.identifier = context.identifier;
  shell.main_window = context.main_window;
  shell.content_security_policy = context::policy_text(context.policy);
  shell.assets = [table = context.assets](std::string_view path) -> Result<shell::Asset> {
    auto asset = table.resolve(path);
    if (!asset) return fail(asset.error());
    // The resolved asset is local and not used again, so its path and body are moved out;
    // content_type is turned into a string of its own.
    return shell::Asset{std::move(asset->path), std::move(asset->body), std::string(asset->content_type),
                        asset->is_html};
  };
  shell.access = [authority = context.authority](const std::string& command, const std::string& window_label,
                                                 const std::string& page_url) -> std::optional<GrantedScopes> {
    // Every window holds one web view under the window's own label.
    auto entries = authority->resolve_access(command, window_label, window_label, context::origin_of_page(page_url));
    // Access that does not resolve gives nullopt, which stays distinct from a grant whose scopes
    // happen to be empty.
    if (!entries) return std::nullopt;
    return authority->granted_scopes(command, *entries);
  };
  for (auto script : context.page_scripts) shell.page_scripts.emplace_back(script);
  shell.mock_capture_devices = build::mock_capture_devices;
  return shell;
}

}  // namespace ovra::app
