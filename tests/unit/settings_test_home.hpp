// A temporary home folder for the settings tests: HOME and the XDG folders point into it for the
// life of the object, and the previous environment comes back afterwards.
#pragma once

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace ovra::settings::test {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovra-settings-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (auto& [name, old] : saved_) {
      if (const char* value = ::getenv(name)) old = value;
    }
    set("HOME", root_);
    set("XDG_CONFIG_HOME", root_ / "config");
    set("XDG_DATA_HOME", root_ / "data");
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    for (const auto& [name, old] : saved_) {
      if (old)
        ::setenv(name, old->c_str(), 1);
      else
        ::unsetenv(name);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path settings_folder() const { return root_ / "config" / "ovra"; }
  std::filesystem::path config_file() const { return settings_folder() / "config.json"; }

 private:
  static void set(const char* name, const std::filesystem::path& value) { ::setenv(name, value.c_str(), 1); }

  std::filesystem::path root_;
  std::array<std::pair<const char*, std::optional<std::string>>, 3> saved_{
      {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_DATA_HOME", {}}}};
};

}  // namespace ovra::settings::test
