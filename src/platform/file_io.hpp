// Whole-file reads and crash-safe replacement, failing with the system's error text.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovra::platform {

// The system's text for an errno value ("No such file or directory").
std::string error_text(int error);

// Reads the whole file. `no_follow` refuses a symbolic link as the last component.
Result<std::string> read_file(const std::filesystem::path& path, bool no_follow = false);

// Writes `contents` to a temporary file in the same folder, syncs it and renames it over
// `path`: a crash at any moment leaves either the old or the new content, never a mix.
// The file gets `mode`; on failure the temporary file is removed.
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view contents, mode_t mode);

}  // namespace ovra::platform
