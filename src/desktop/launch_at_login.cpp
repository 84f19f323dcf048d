/*
 * Keeps a desktop entry in the user's autostart folder that starts the program at login. enable,
 * disable and is_enabled each work out the path afresh through entry_path and then act on the
 * file, which is the only record of the setting: the object holds just the parts the entry is
 * built from. entry_text joins those parts, with the command passed through desktop_exec_line,
 * which layers argument quoting, percent doubling and key file escaping.
 */
#include "desktop/launch_at_login.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "build_settings.hpp"
#include "platform/file_io.hpp"
#include "platform/xdg_paths.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#`()";

std::string exec_argument(const std::string& argument) {
  // An empty argument must be quoted too, or it would vanish between two spaces. The percent sign
  // is not in the reserved set, so 50% stays bare here and is doubled later by desktop_exec_line.
  if (!argument.empty() && argument.find_first_of(reserved) == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The escapes of a key file's string values, applied over the quoting.
std::string key_file_string(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A carriage return is dropped at the end only, so that lines of a file with CRLF endings still
// compare equal.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Hidden=true in the [Desktop Entry] group.
bool hidden(std::string_view text) {
  bool in_entry = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) {
      in_entry = line == "[Desktop Entry]";
    } else if (const std::size_t equals = line.find('='); in_entry && equals != std::string_view::npos) {
      // Spaces around the equals sign are accepted, but case must match: "Hidden = true" counts,
      // "Hidden=True" does not. The first match decides, so a later Hidden=false changes nothing.
      if (trim(line.substr(0, equals)) == "Hidden" && trim(line.substr(equals + 1)) == "true") return true;
    }
  }
  return false;
}

}  // namespace

LaunchAtLogin::LaunchAtLogin(std::string identifier, std::string name, fs::path executable,
                             std::vector<std::string> arguments)
    : identifier_(std::move(identifier)),
      name_(std::move(name)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)) {}

LaunchAtLogin LaunchAtLogin::for_this_program(std::string name) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the entry names the bare command and leaves finding it to the
  // search path.
  return LaunchAtLogin(std::string(build::identifier), std::move(name), error ? fs::path("ovra") : executable,
                       {"--flag1", "--flag2"});
}

Result<fs::path> LaunchAtLogin::entry_path() const {
  auto home = platform::config_home();
  if (!home) return fail("no home folder for the autostart entry");
  return *home / "autostart" / (identifier_ + ".desktop");
}

std::string LaunchAtLogin::entry_text() const {
  std::vector<std::string> argv{executable_.string()};
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         key_file_string(name_) +
         "\n"
         "Comment=Starts " +
         key_file_string(name_) +
         " at login\n"
         "Exec=" +
         desktop_exec_line(argv) +
         "\n"
         "StartupNotify=false\n"
         "Terminal=false\n";
}

Result<void> LaunchAtLogin::enable() const {
  auto path = entry_path();
  if (!path) return Error{path.error()};
  std::error_code error;
  fs::create_directories(path->parent_path(), error);
  if (error) return fail("Failed to create " + path->parent_path().string() + ": " + error.message());
  // The new text has no Hidden key, so enabling also replaces an entry that was switched off with
  // Hidden=true.
  if (auto written = platform::replace_file_atomically(*path, entry_text(), 0644); !written) {
    return fail("Failed to write " + path->string() + ": " + written.error());
  }
  return {};
}

Result<void> LaunchAtLogin::disable() const {
  auto path = entry_path();
  if (!path) return Error{path.error()};
  // unlink, not remove: a folder of that name is not an entry of ours.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
    return fail("Failed to remove " + path->string() + ": " + platform::error_text(errno));
  }
  return {};
}

Result<bool> LaunchAtLogin::is_enabled() const {
  auto path = entry_path();
  if (!path) return Error{path.error()};
  std::error_code error;
  // Looks at a link itself, not its target: a link whose target is gone is not taken for a missing
  // entry but goes on to the read.
  const auto status = fs::symlink_status(*path, error);
  if (status.type() == fs::file_type::not_found) return false;
  auto text = platform::read_file(*path);
  if (!text) return fail("Failed to read " + path->string() + ": " + text.error());
  return !hidden(*text);
}

std::string launch_error_debug(const std::string& message) {
  std::string quoted;
  for (char c : message) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "Io(\"" + quoted + "\")";
}

std::string desktop_exec_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& argument : argv) {
    // exec_argument never returns an empty string, so the line is empty only before the first
    // argument.
    if (!line.empty()) line += ' ';
    line += exec_argument(argument);
  }
  std::string percent_escaped;
  for (char c : line) {
    percent_escaped += c;
    if (c == '%') percent_escaped += '%';
  }
  // The key file escape goes on last because a reader undoes it first. Traced for the argument
  // a$b%: quoting gives "a\$b%", percent doubling "a\$b%%", and this step "a\\$b%%".
  return key_file_string(percent_escaped);
}

}  // namespace ovra::desktop
