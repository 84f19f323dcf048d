// Whole-file reads and crash-safe replacement, failing with the system's error text.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovra::platform {

// The system's text for an errno value ("No such file or directory").
std::string error_text(int error);

// Reads the whole file. `no_follow` refuses a symbolic link as the last component.
Result<std::string> read_file(const std::filesystem::path& path, bool no_follow = false);

// The file that a chain of symbolic links at `path` ends at (`path` itself when it is no link).
// The file itself need not exist.
Result<std::filesystem::path> resolve_links(const std::filesystem::path& path);

// Writes `contents` to a temporary file in the folder of `path` (of its link target when it is a
// symbolic link, which stays), syncs it and renames it over the file: a crash at any moment
// leaves either the old or the new content, never a mix, and no temporary file that the next
// call or remove_stale_temporaries would not remove. The file gets `mode`.
// With `keep_previous_as`, the file being replaced stays under that name, with `mode` too.
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view contents, mode_t mode,
                                     const std::optional<std::filesystem::path>& keep_previous_as = std::nullopt);

// Removes what an interrupted replace_file_atomically of `path` left in its folder.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace ovra::platform
