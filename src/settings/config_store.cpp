/*
 * Loads, saves and reports on config.json in the settings folder. The entry points ask
 * config_file_path for the location, which also creates the folder, and file contents are read
 * afresh instead of being cached. A save that finds a file it cannot load has it kept under the
 * name from kept_name while the new one takes its place, and unreadable_config tells that name
 * beforehand. Progress lines go to standard output, with key lengths in place of the keys.
 */
#include "settings/config_store.hpp"

#include <sys/stat.h>

#include <iostream>

#include "base/json_decode.hpp"
#include "base/utf8.hpp"
#include "platform/file_io.hpp"
#include "platform/xdg_paths.hpp"

namespace ovra::settings {
namespace {

// The record holds API keys, so these modes give access to the owner alone.
constexpr mode_t file_mode = 0600;
constexpr mode_t folder_mode = 0700;

void progress(const std::string& line) { std::cout << line << std::endl; }

std::string quoted_path(const std::filesystem::path& path) { return debug_quoted(path.string()); }

// An unset key and an empty one both count as 0.
std::string audio_key_length(const Config& config) {
  return std::to_string(config.audio_api_key ? config.audio_api_key->size() : 0);
}

// Counts as present when its attributes can be read; any failure counts as absent.
bool present(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// The file as UTF-8 text; the cause alone on failure.
Result<std::string> read_text(const std::filesystem::path& path) {
  auto text = platform::read_file(path);
  if (text && !is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return text;
}

// Why the present file cannot be loaded; none when it loads.
std::optional<std::string> unreadable_cause(const std::filesystem::path& path) {
  auto text = read_text(path);
  if (!text) return text.error();
  auto config = parse_config_json(*text);
  if (!config) return config.error();
  return std::nullopt;
}

// "config.json.unreadable", or with "-2", "-3"... when that name holds another earlier file;
// the same name for the same file, so that the screen and the save agree.
std::filesystem::path kept_name(const std::filesystem::path& path) {
  // Resolved first so that a linked config.json gets the kept name beside the real file, not
  // beside the link.
  auto target = platform::resolve_links(path);
  const std::filesystem::path file = target ? *target : path;
  struct stat current {};
  ::stat(file.c_str(), &current);
  for (int number = 1;; ++number) {
    std::filesystem::path candidate = file;
    candidate += number == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(number);
    struct stat taken {};
    // lstat does not follow links, so a dangling link also counts as taken. With
    // config.json.unreadable held by another file and -2 free, the answer is
    // config.json.unreadable-2.
    if (::lstat(candidate.c_str(), &taken) != 0) return candidate;
    // The same device and inode mean this name is already a hard link to the current file, so it
    // is reused.
    if (taken.st_dev == current.st_dev && taken.st_ino == current.st_ino) return candidate;
  }
}

// Only a file is kept: a folder in its place fails every command as it is.
std::optional<UnreadableConfig> unreadable_config_at(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  auto cause = unreadable_cause(path);
  if (!cause) return std::nullopt;
  return UnreadableConfig{std::move(*cause), kept_name(path)};
}

Result<Config> read_config(const std::filesystem::path& path) {
  auto text = read_text(path);
  if (!text) return fail("Failed to read config: " + text.error());
  auto config = parse_config_json(*text);
  if (!config) return fail("Failed to parse config: " + config.error());
  return config;
}

}  // namespace

Result<std::filesystem::path> config_file_path() {
  auto folder = platform::settings_dir();
  if (!folder) return fail("Failed to get config directory");
  std::error_code ignored;
  // create_directories makes the missing parents; the last folder is left to mkdir, which can give
  // it folder_mode at creation. An existing folder keeps its mode. Failures are not reported here;
  // they show when the file itself is read or written.
  std::filesystem::create_directories(folder->parent_path(), ignored);
  ::mkdir(folder->c_str(), folder_mode);
  return *folder / "config.json";
}

// Three outcomes: an error, an empty optional when there is no file, or the settings. The two
// input fields are aligned in memory only; the file is not rewritten.
Result<std::optional<Config>> load_config() {
  auto path = config_file_path();
  if (!path) return fail("Failed to read config: " + path.error());
  progress("Loading config from: " + quoted_path(*path));
  if (!present(*path)) {
    progress("Config file does not exist");
    return std::optional<Config>();
  }
  auto config = read_config(*path);
  if (!config) return fail(config.error());
  normalize_question_input(*config);
  progress("Config parsed successfully");
  progress("Main API Key length: " + std::to_string(config->api_key.size()));
  progress("Audio API Key length: " + audio_key_length(*config));
  progress("Audio Provider: " +
           (config->audio_provider ? "Some(" + debug_quoted(*config->audio_provider) + ")" : "None"));
  progress("Provider: " + config->provider);
  progress("Model: " + config->model);
  return std::optional<Config>(std::move(*config));
}

Result<void> save_config(const Config& config) {
  auto path = config_file_path();
  if (!path) return fail("Failed to write config: " + path.error());
  progress("Saving config to: " + quoted_path(*path));
  progress("Audio API Key length: " + audio_key_length(config));
  // Checked before the write, while the old content is still there to parse. A file that loads
  // leaves keep_as unset and is simply replaced.
  auto unreadable = unreadable_config_at(*path);
  std::optional<std::filesystem::path> keep_as;
  if (unreadable) keep_as = unreadable->kept_as;
  auto written = platform::replace_file_atomically(*path, config_to_pretty_json(config), file_mode, keep_as);
  if (!written) return fail("Failed to write config: " + written.error());
  if (keep_as) progress("Kept the unreadable config as: " + quoted_path(*keep_as));
  progress("Config saved successfully");
  return {};
}

std::optional<UnreadableConfig> unreadable_config() {
  auto path = config_file_path();
  if (!path) return std::nullopt;
  return unreadable_config_at(*path);
}

void remove_interrupted_saves() {
  if (auto path = config_file_path()) platform::remove_stale_temporaries(*path);
}

// Changes one setting by reading the whole record and saving it again. A missing or unreadable
// file ends in an error, so no defaults are written over it. Both fields get the same value, which
// normalize_question_input then leaves unchanged at the next load.
Result<void> update_question_input(std::string_view question_input) {
  if (question_input != "text" && question_input != "audio") return fail(R"(question_input must be "text" or "audio")");
  auto path = config_file_path();
  if (!path) return fail("Failed to read config: " + path.error());
  if (!present(*path)) return fail("Config file not found; complete setup first.");
  auto config = read_config(*path);
  if (!config) return fail(config.error());
  config->question_input = config->input_mode = std::string(question_input);
  return save_config(*config);
}

// Failures become lines of the report, which ends at the first step that fails; a missing file
// ends it after "Config exists: false".
std::string debug_config() {
  std::string report;
  auto line = [&report](const std::string& text) { report += text + '\n'; };
  auto path = config_file_path();
  if (!path) {
    line(path.error());
    return report;
  }
  line("Config path: " + quoted_path(*path));
  bool exists = present(*path);
  line(std::string("Config exists: ") + (exists ? "true" : "false"));
  if (!exists) return report;
  auto text = read_text(*path);
  if (!text) {
    line("Failed to read config file: " + text.error());
    return report;
  }
  auto config = parse_config_json(*text);
  if (!config) {
    line("Failed to parse config: " + config.error());
    return report;
  }
  line("Config parsed successfully!");
  line("API Key length: " + std::to_string(config->api_key.size()));
  line("Provider: " + config->provider);
  line("Model: " + config->model);
  line("Personality: " + config->personality);
  line("Audio API Key length: " + audio_key_length(*config));
  return report;
}

}  // namespace ovra::settings
