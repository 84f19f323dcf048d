#include "settings/config_store.hpp"

#include <sys/stat.h>

#include <iostream>

#include "base/json_decode.hpp"
#include "base/utf8.hpp"
#include "platform/file_io.hpp"
#include "platform/xdg_paths.hpp"

namespace ovra::settings {
namespace {

constexpr mode_t file_mode = 0600;
constexpr mode_t folder_mode = 0700;

void progress(const std::string& line) { std::cout << line << std::endl; }

std::string quoted_path(const std::filesystem::path& path) { return debug_quoted(path.string()); }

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
  std::filesystem::create_directories(folder->parent_path(), ignored);
  ::mkdir(folder->c_str(), folder_mode);
  return *folder / "config.json";
}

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
  auto written = platform::replace_file_atomically(*path, config_to_pretty_json(config), file_mode);
  if (!written) return fail("Failed to write config: " + written.error());
  progress("Config saved successfully");
  return {};
}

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
