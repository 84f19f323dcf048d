/*
 * Resolves the given path and the screenshot folder to canonical form, compares them component by
 * component, then reads and encodes the file. Every refusal before the read gives the same
 * permission error, whatever its cause; a failed read gives its own.
 */
#include "ask/screenshot_file.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/file_io.hpp"
#include "platform/glib_handles.hpp"
#include "platform/xdg_paths.hpp"

namespace ovra::ask {
namespace {

namespace fs = std::filesystem;

// Compares whole components, so /a/shots2/x is not inside /a/shots, as a text prefix test would
// have it. The folder itself does not count as inside: `path` must have a component left.
bool is_inside(const fs::path& path, const fs::path& folder) {
  auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end() && path_at != path.end();
}

// `path` with every link and ".." resolved, when that lies inside the screenshot folder.
std::optional<fs::path> resolve_in_screenshot_folder(const fs::path& path) {
  auto folder = platform::screenshot_dir();
  if (!folder || path.empty()) return std::nullopt;
  std::error_code error;
  fs::path resolved_folder = fs::weakly_canonical(*folder, error);
  if (error) return std::nullopt;
  fs::path absolute = fs::absolute(path, error);
  if (error) return std::nullopt;
  // A path whose tail does not exist still resolves, so a missing file inside the folder gets past
  // this check and fails at the read.
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error || !is_inside(resolved, resolved_folder)) return std::nullopt;
  return resolved;
}

}  // namespace

Result<std::string> read_file_as_base64(std::string_view path) {
  auto failure = [path](const std::string& cause) {
    return fail("Failed to read file " + std::string(path) + ": " + cause);
  };
  auto resolved = resolve_in_screenshot_folder(fs::path(path));
  if (!resolved) return failure(platform::error_text(EACCES));
  // No link as the last component either, in case one was put there after the check.
  auto contents = platform::read_file(*resolved, true);
  if (!contents) return failure(contents.error());
  const platform::GCharPtr encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(contents->data()), contents->size()));
  return std::string(encoded.get());
}

}  // namespace ovra::ask
