/*
 * Reads the analytics id back from the settings folder, or makes and stores one.
 * analytics_distinct_id drives the helpers: it finds the folder, lets read_text load the file,
 * trims the result, and turns to new_id when the file is missing or read_text gives nothing. No id
 * is kept in memory, so each call goes back to disk.
 */
#include "desktop/installation_id.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/xdg_paths.hpp"
#include "shell/gobject_ptr.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIdFile = "analytics_id";

bool is_white_space(gunichar c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The whole file, when it can be read and is UTF-8.
std::optional<std::string> read_text(const fs::path& path) {
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return std::nullopt;
  shell::GCharPtr owned(raw);
  if (!g_utf8_validate(raw, static_cast<gssize>(length), nullptr)) return std::nullopt;
  return std::string(raw, length);
}

// The owning temporary lives until the string has been copied out of it, then frees GLib's buffer.
std::string new_id() { return shell::GCharPtr(g_uuid_string_random()).get(); }

// `text` (valid UTF-8) without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_prev_char(end);
    // Steps by whole characters: for "ab", U+00A0 and a newline, the newline goes first, then both
    // bytes of U+00A0, and b ends the loop.
    if (!is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::string analytics_distinct_id() {
  auto dir = platform::settings_dir();
  if (!dir) {
    std::fputs("Failed to get config directory\n", stderr);
    std::exit(101);
  }
  std::error_code ignored;
  fs::create_directories(*dir, ignored);

  const fs::path file = *dir / kIdFile;
  if (fs::exists(file, ignored)) {
    if (auto text = read_text(file)) return std::string(trim_unicode_space(*text));
  }
  // Also reached when the file exists but cannot be read or is not UTF-8; the truncating write
  // then replaces its content.
  std::string id = new_id();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << id;
  return id;
}

}  // namespace ovra::desktop
