// The shell context of a test application: test pages with inline scripts, the page API, and
// the event commands as the only granted platform commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context/app_context.hpp"
#include "shell/shell_context.hpp"

namespace ovra::testing {

// An HTML test page as the asset source serves it.
inline shell::Asset test_page(std::string_view html) {
  return shell::Asset{"/page.html", Bytes(html.begin(), html.end()), "text/html; charset=utf-8", true};
}

inline bool is_event_command(const std::string& command) { return command.rfind("plugin:event|", 0) == 0; }

inline shell::ShellContext test_shell_context(std::string identifier, std::string main_url, shell::AssetSource assets) {
  shell::ShellContext context;
  context.identifier = std::move(identifier);
  context.main_window.label = "main";
  context.main_window.url = std::move(main_url);
  context.main_window.title = "main";
  context.main_window.width = 300;
  context.main_window.height = 200;
  context.content_security_policy = "script-src 'self' 'unsafe-inline'";
  context.assets = std::move(assets);
  context.access = [](const std::string& command, const std::string&,
                      const std::string&) -> std::optional<GrantedScopes> {
    if (is_event_command(command)) return GrantedScopes{};
    return std::nullopt;
  };
  context.page_scripts.emplace_back(context::page_api_script());
  return context;
}

}  // namespace ovra::testing
