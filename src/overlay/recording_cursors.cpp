/*
 * Replaces the desktop's arrow and hand cursors with images loaded from files, and restores them
 * on request. Setting resolves the folder once, then checks, loads and applies each cursor in
 * turn. Failures come back as a Result worded for the cursor concerned, while progress goes to
 * stdout.
 */
#include "overlay/recording_cursors.hpp"

#include <glib.h>

#include <cstdio>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/cur_file.hpp"
#include "platform/x11_cursor.hpp"

namespace ovra::overlay {
namespace {

struct RecordingCursor {
  std::string_view file;
  std::string_view name;  // "arrow", "hand"
  std::string_view Name;  // as a message starts
  std::span<const std::string_view> cursor_names;
};

constexpr RecordingCursor arrow{"recording-cursor.cur", "arrow", "Arrow", platform::arrow_cursor_names};
constexpr RecordingCursor hand{"recording-hand.cur", "hand", "Hand", platform::hand_cursor_names};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushed so that each line shows at once even when stdout is a pipe, which is otherwise
  // block-buffered.
  std::fflush(stdout);
}

Result<void> set_cursor(const std::filesystem::path& folder, const RecordingCursor& cursor) {
  const std::filesystem::path path = folder / cursor.file;
  const std::string name(cursor.name);
  say("Loading " + name + " cursor from: " + debug_path(path));
  std::error_code error;
  // The error_code overload does not throw; a check that itself fails gives false and is reported
  // as a missing file.
  if (!std::filesystem::exists(path, error)) {
    return fail(std::string(cursor.Name) + " cursor file not found at: " + debug_path(path));
  }
  // Linux paths are plain bytes, so an existing file can still have a name that is not UTF-8; it
  // is refused before loading.
  if (!g_utf8_validate(path.c_str(), -1, nullptr)) return fail("Invalid " + name + " cursor path");
  auto images = platform::load_cur_file(path);
  if (!images) return fail("Failed to load " + name + " cursor: " + images.error());
  if (auto set = platform::x11_replace_cursors(*images, cursor.cursor_names); !set) {
    return fail("Failed to set " + name + " cursor: " + set.error());
  }
  say(std::string(cursor.Name) + " cursor set successfully");
  return {};
}

}  // namespace

std::filesystem::path cursor_folder(const std::filesystem::path& exe_folder) {
  std::error_code error;
  const std::filesystem::path icons = exe_folder / "icons";
  // Whatever is named "icons" counts, a plain file too; the cursor files are then looked for under
  // it, with no fallback to the executable's folder.
  return std::filesystem::exists(icons, error) ? icons : exe_folder;
}

Result<void> set_recording_cursors(const std::filesystem::path& exe_folder) {
  const std::filesystem::path folder = cursor_folder(exe_folder);
  for (const RecordingCursor* cursor : {&arrow, &hand}) {
    if (auto set = set_cursor(folder, *cursor); !set) return set;
  }
  say("Custom recording cursors set successfully");
  return {};
}

Result<void> restore_system_cursors() {
  if (auto restored = platform::x11_restore_cursors(); !restored) {
    return fail("Failed to restore cursor: " + restored.error());
  }
  say("Cursor restored successfully");
  return {};
}

std::string debug_path(const std::filesystem::path& path) {
  std::string out = "\"";
  // Unsigned, so that bytes of 0x80 and above, as in UTF-8 sequences, pass through unchanged; as
  // negative chars they would fall below 0x20 and be escaped.
  for (unsigned char c : path.native()) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace ovra::overlay
