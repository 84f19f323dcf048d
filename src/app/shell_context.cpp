#include "app/shell_context.hpp"

namespace ovra::app {

shell::ShellContext shell_context_from(const context::AppContext& context) {
  shell::ShellContext shell;
  shell.identifier = context.identifier;
  shell.main_window = context.main_window;
  shell.content_security_policy = context::policy_text(context.policy);
  shell.assets = [table = context.assets](std::string_view path) -> Result<shell::Asset> {
    auto asset = table.resolve(path);
    if (!asset) return fail(asset.error());
    return shell::Asset{std::move(asset->path), std::move(asset->body), std::string(asset->content_type),
                        asset->is_html};
  };
  // Until the capability is resolved, pages may use only the event commands.
  shell.access = [](const std::string& command, const std::string&,
                    const std::string&) -> std::optional<shell::GrantedScopes> {
    if (command.rfind("plugin:event|", 0) == 0) return shell::GrantedScopes{};
    return std::nullopt;
  };
  for (auto script : context.page_scripts) shell.page_scripts.emplace_back(script);
  return shell;
}

}  // namespace ovra::app
