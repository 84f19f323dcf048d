// Start at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<identifier>.desktop
// runs the executable with the launch arguments. An entry with Hidden=true counts as disabled.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace ovra::desktop {

class LaunchAtLogin {
 public:
  // `name`: the entry's display name; `executable` and `arguments`: the command it runs.
  LaunchAtLogin(std::string identifier, std::string name, std::filesystem::path executable,
                std::vector<std::string> arguments);

  // The running executable (/proc/self/exe) with "--flag1" "--flag2", for this build's identifier;
  // `name` is the entry's Name=.
  static LaunchAtLogin for_this_program(std::string name);

  // Error texts are plain ("Failed to write /x/y.desktop: No space left on device").
  Result<void> enable() const;
  Result<void> disable() const;
  Result<bool> is_enabled() const;

  // Where the entry lives now (follows $XDG_CONFIG_HOME); fails without a home folder.
  Result<std::filesystem::path> entry_path() const;
  // The entry's full text.
  std::string entry_text() const;

 private:
  std::string identifier_;
  std::string name_;
  std::filesystem::path executable_;
  std::vector<std::string> arguments_;
};

// A launch-at-login error in its diagnostic form (kind and text): `Io("...")`.
std::string launch_error_debug(const std::string& message);

// The Exec= value: each argument quoted as the Desktop Entry specification asks (double quotes
// around arguments with reserved characters; backslash before ", `, $ and \ inside them), then
// every % written as %% and every \ doubled again for the string-value level of the key file.
std::string desktop_exec_line(const std::vector<std::string>& argv);

}  // namespace ovra::desktop
