// The recording cursors: a red arrow and a red hand read from cursor files beside the
// executable, set in place of the desktop's arrow and hand, and the desktop's own put back.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace ovra::overlay {

// "icons" beside the executable when something exists there, else the executable's folder.
std::filesystem::path cursor_folder(const std::filesystem::path& exe_folder);

// Sets the arrow, then the hand, printing each step on stdout; the first failure ends it (an
// arrow already set stays set).
Result<void> set_recording_cursors(const std::filesystem::path& exe_folder);

// The desktop's arrow and hand from its cursor theme again; prints "Cursor restored successfully".
Result<void> restore_system_cursors();

// A path as its debug form shows it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string debug_path(const std::filesystem::path& path);

}  // namespace ovra::overlay
