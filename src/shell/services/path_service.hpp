// "plugin:path|…": the user's folders by base-directory number, and lexical path operations.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

// The base-directory numbers of the page API, in its order.
enum class BaseDirectory {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_dir,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_dir,
};

// Where a base directory lies on this system, after the XDG conventions; none when the system
// does not say (no home folder, no XDG user folder of that kind).
std::optional<std::filesystem::path> base_directory(BaseDirectory directory);

// Pure text operations on paths; `resolve` alone reads the working folder, for a relative result.
std::string normalize_path(const std::string& path);
std::string join_paths(const std::vector<std::string>& paths);
std::string resolve_paths(const std::vector<std::string>& paths);
Result<std::string> path_dirname(const std::string& path);
Result<std::string> path_basename(const std::string& path, const std::optional<std::string>& ext);
Result<std::string> path_extname(const std::string& path);

std::unique_ptr<Service> make_path_service();

}  // namespace ovra::shell
