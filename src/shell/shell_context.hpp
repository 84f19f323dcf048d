// What the shell is handed to build the application: identity, main window, page serving and
// the call check. The application context fills it; the shell never changes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

inline constexpr std::string_view app_scheme = "ovra";
inline constexpr std::string_view app_origin = "ovra://localhost";
inline constexpr std::string_view ipc_scheme = "ipc";

struct Asset {
  std::string path;  // the entry served, e.g. "/index.html"
  Bytes body;
  std::string content_type;
  bool is_html = false;
};

// Serves a page path of the app origin.
using AssetSource = std::function<Result<Asset>(std::string_view request_path)>;

// Decides a "plugin:" call: the scopes that travel with it when granted, none when refused.
using AccessCheck = std::function<std::optional<GrantedScopes>(
    const std::string& command, const std::string& window_label, const std::string& page_url)>;

struct ShellContext {
  std::string identifier;
  WindowOptions main_window;
  std::string content_security_policy;
  AssetSource assets;
  AccessCheck access;
  // Installed into every page's main frame before its own scripts, in this order.
  std::vector<std::string> page_scripts;
  // WebKit's generated microphone and camera stand in for the real devices.
  bool mock_capture_devices = false;
  // Says on stderr how many web views are alive whenever the number changes (the test build).
  bool count_live_views = false;
  // Says on stderr when a transparent view's frames were renewed (the test build).
  bool trace_frame_renewals = false;
};

}  // namespace ovra::shell
