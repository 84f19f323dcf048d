// The user's folders, as the XDG base-directory conventions place them.
#pragma once

#include <filesystem>
#include <optional>

namespace ovra::platform {

// $XDG_CONFIG_HOME, else ~/.config; none without either (no home folder).
std::optional<std::filesystem::path> config_home();
// $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> data_home();
// $XDG_RUNTIME_DIR, else the system's temporary folder.
std::filesystem::path runtime_dir();

// The settings folder: config_home()/ovra (config.json, analytics_id, ".autostart_configured").
std::optional<std::filesystem::path> settings_dir();
// The application's own data folder: data_home()/<identifier>.
std::optional<std::filesystem::path> app_data_dir();
// Where screenshots are written: app_data_dir()/screenshots.
std::optional<std::filesystem::path> screenshot_dir();

}  // namespace ovra::platform
