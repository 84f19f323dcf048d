/*
 * Derives the user's folders from environment variables, read again on each call. The settings,
 * data and screenshot folders are built by appending to a base folder, and a missing base passes
 * up through them as nullopt. No folder is created here; that is left to the caller.
 */
#include "platform/xdg_paths.hpp"

#include <cstdlib>

#include "build_settings.hpp"

namespace ovra::platform {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // Relative values are invalid by the base-directory rules and must be ignored.
  if (value && *value && value[0] == '/') return std::filesystem::path(value);
  return std::nullopt;
}

// A relative XDG value counts as unset: with XDG_DATA_HOME=share and HOME=/home/u, data_home gives
// /home/u/.local/share. HOME must be absolute too.
std::optional<std::filesystem::path> home_relative(const char* xdg_name, const char* fallback) {
  if (auto path = env_path(xdg_name)) return path;
  if (auto home = env_path("HOME")) return *home / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> config_home() { return home_relative("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> data_home() { return home_relative("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path runtime_dir() {
  if (auto path = env_path("XDG_RUNTIME_DIR")) return *path;
  return std::filesystem::temp_directory_path();
}

std::optional<std::filesystem::path> settings_dir() {
  auto base = config_home();
  if (!base) return std::nullopt;
  return *base / "ovra";
}

std::optional<std::filesystem::path> app_data_dir() {
  auto base = data_home();
  if (!base) return std::nullopt;
  return *base / std::string(build::identifier);
}

std::optional<std::filesystem::path> screenshot_dir() {
  auto base = app_data_dir();
  if (!base) return std::nullopt;
  return *base / "screenshots";
}

}  // namespace ovra::platform
