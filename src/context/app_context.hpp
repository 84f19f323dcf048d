// The application context: the static data the host hands to the shell, built once at start.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/command_authority.hpp"
#include "context/content_security_policy.hpp"
#include "context/embedded_assets.hpp"
#include "shell/app_handle.hpp"

namespace ovra::context {

inline constexpr std::string_view product_name = "Ovra Desktop AI";
inline constexpr std::string_view version = "0.1.0";
inline constexpr std::string_view description = "Ovra - Your AI-powered desktop companion with multimodal capabilities";

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  shell::WindowOptions main_window;
  PolicyDirectives policy;
  std::shared_ptr<const CommandAuthority> authority;
  EmbeddedAssetTable assets = EmbeddedAssetTable::built_in();
  // Installed into every page before its own scripts.
  std::vector<std::string_view> page_scripts;
};

// The configured main window: "main", index.html, 800 x 1000, at least 600 x 650,
// transparent, no frame, no shadow.
shell::WindowOptions main_window_definition();

// Throws when the command authority cannot be built; the context thread turns that into exit 101.
AppContext build_app_context(EmbeddedAssetTable assets);

// The page-global API script, generated from the page build.
std::string_view page_api_script();

}  // namespace ovra::context
