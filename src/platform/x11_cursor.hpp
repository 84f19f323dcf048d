// The desktop's named cursors (the arrow, the hand) replaced through XFixes, and restored.
#pragma once

#include <span>
#include <string_view>

#include "base/result.hpp"
#include "platform/cur_file.hpp"

namespace ovra::platform {

// The cursor names that themes and toolkits use for the normal arrow and for the hand.
inline constexpr std::string_view arrow_cursor_names[] = {"left_ptr", "default", "arrow"};
inline constexpr std::string_view hand_cursor_names[] = {"hand1", "hand2", "pointer"};

// Both outlast the program, as a change of the system cursors does: the server keeps the new
// cursors after our connection closes; a restore frees those of the changes before it.

// Every cursor carrying one of the names takes the image (of those given, the one nearest the
// desktop's cursor size), in every client, until restored.
Result<void> x11_replace_cursors(std::span<const CursorImage> images, std::span<const std::string_view> names);

// Gives the arrow and hand names back the current theme's images (the core cursor font's
// glyphs when the theme has none).
Result<void> x11_restore_cursors();

}  // namespace ovra::platform
