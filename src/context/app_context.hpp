// The application context: the static data the host hands to the shell, built once at start.
#pragma once

#include <string_view>

#include "context/embedded_assets.hpp"
#include "shell/app_handle.hpp"
#include "shell/shell_context.hpp"

namespace ovra::context {

inline constexpr std::string_view product_name = "Ovra Desktop AI";
inline constexpr std::string_view version = "0.1.0";
inline constexpr std::string_view description = "Ovra - Your AI-powered desktop companion with multimodal capabilities";

// The configured main window: "main", index.html, 800 x 1000, at least 600 x 650,
// transparent, no frame, no shadow.
shell::WindowOptions main_window_definition();

// Identity, main window, policy, the pages served from `assets` and the command authority's
// check. Throws when the command authority cannot be built; the context thread turns that into
// exit 101.
shell::ShellContext build_app_context(EmbeddedAssetTable assets);

// The page-global API script, generated from the page build.
std::string_view page_api_script();

}  // namespace ovra::context
