// config.json in the settings folder: the bodies of the settings commands. No copy is kept in
// memory; every call reads or writes the file afresh. Progress goes to stdout, and no line ever
// holds a key (lengths only).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "settings/config.hpp"

namespace ovra::settings {

// settings_dir()/config.json; creates the settings folder (mode 0700) on the way, ignoring a
// failure. Fails with "Failed to get config directory" when there is no home folder at all.
Result<std::filesystem::path> config_file_path();

// The stored record after `normalize_question_input`; none when there is no file.
// Fails with "Failed to read config: {}" or "Failed to parse config: {}".
Result<std::optional<Config>> load_config();

// Replaces config.json atomically with the record as given (mode 0600). A file there that
// cannot be read or parsed is kept first, under the name that unreadable_config gives.
// Fails with "Failed to write config: {}".
Result<void> save_config(const Config& config);

// A settings file that is present but cannot be read or parsed, so that the first-run screen
// can say so before a save replaces it.
struct UnreadableConfig {
  std::string reason;             // the cause in the load error ("Permission denied")
  std::filesystem::path kept_as;  // beside the file; the next save keeps the old one there (0600)
};
std::optional<UnreadableConfig> unreadable_config();

// Removes the temporary files of saves that were killed before they finished.
void remove_interrupted_saves();

// Sets `questionInput` and `inputMode` of the stored record to "text" or "audio" and saves it.
Result<void> update_question_input(std::string_view question_input);

// A report on the settings file, one line each; never fails.
std::string debug_config();

}  // namespace ovra::settings
