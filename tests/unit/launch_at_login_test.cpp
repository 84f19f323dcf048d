#include "desktop/launch_at_login.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings_test_home.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;

LaunchAtLogin launcher(fs::path executable = "/opt/ovra/ovra") {
  return LaunchAtLogin("test.ovra.app", "Ovra Desktop AI", std::move(executable), {"--flag1", "--flag2"});
}

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The argument vector a desktop reads back from the Exec key: key-file unescaping, shell-like
// splitting, then %% as a literal %.
std::vector<std::string> exec_argv(const fs::path& entry) {
  GKeyFile* file = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  gchar** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
  std::vector<std::string> out;
  for (gchar** arg = argv; arg && *arg; ++arg) {
    std::string value = *arg;
    for (std::size_t at = 0; (at = value.find("%%", at)) != std::string::npos; ++at) value.erase(at, 1);
    out.push_back(value);
  }
  g_strfreev(argv);
  g_free(exec);
  g_key_file_free(file);
  return out;
}

TEST(LaunchAtLogin, EnableWritesTheEntryAndDisableRemovesIt) {
  settings::test::TempHome home;
  const fs::path entry = home.root() / "config/autostart/test.ovra.app.desktop";
  auto launch = launcher();
  EXPECT_EQ(*launch.entry_path(), entry);
  EXPECT_FALSE(*launch.is_enabled());

  ASSERT_TRUE(launch.enable().ok());
  EXPECT_TRUE(*launch.is_enabled());
  EXPECT_EQ(read(entry),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Ovra Desktop AI\n"
            "Comment=Starts Ovra Desktop AI at login\nExec=/opt/ovra/ovra --flag1 --flag2\n"
            "StartupNotify=false\nTerminal=false\n");
  ASSERT_TRUE(launch.enable().ok());  // again: the same entry

  ASSERT_TRUE(launch.disable().ok());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(*launch.is_enabled());
  EXPECT_TRUE(launch.disable().ok());  // nothing to remove is fine
}

TEST(LaunchAtLogin, HiddenEntriesCountAsDisabled) {
  settings::test::TempHome home;
  const fs::path entry = home.root() / "config/autostart/test.ovra.app.desktop";
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nExec=ovra\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=ovra\nHidden = true\r\n", false},
      {"[Desktop Entry]\nExec=ovra\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=ovra\n[Desktop Action x]\nHidden=true\n", true},
      {"", true},
  };
  for (const auto& [text, enabled] : cases) {
    write(entry, text);
    EXPECT_EQ(*launcher().is_enabled(), enabled) << text;
  }
}

TEST(LaunchAtLogin, FailuresNameTheFileAndTheSystemError) {
  settings::test::TempHome home;
  write(home.root() / "config/autostart", "a file where the folder belongs");
  auto launch = launcher();
  auto enabled = launch.enable();
  ASSERT_FALSE(enabled.ok());
  EXPECT_EQ(enabled.error().rfind("Failed to create " + (home.root() / "config/autostart").string() + ": ", 0), 0u)
      << enabled.error();
  EXPECT_FALSE(*launch.is_enabled());

  fs::remove(home.root() / "config/autostart");
  fs::create_directories(home.root() / "config/autostart/test.ovra.app.desktop");
  auto state = launch.is_enabled();
  ASSERT_FALSE(state.ok());
  EXPECT_NE(state.error().find("Failed to read "), std::string::npos) << state.error();
  EXPECT_FALSE(launch.disable().ok());
  EXPECT_EQ(launch_error_debug("Failed \"x\""), "Io(\"Failed \\\"x\\\"\")");
}

TEST(LaunchAtLogin, ExecLineSurvivesAwkwardPaths) {
  settings::test::TempHome home;
  const char* paths[] = {
      "/opt/Ovra App/ovra",  "/opt/it's/ovra",      "/opt/say \"hi\"/ovra", "/opt/back\\slash/ovra",
      "/opt/$HOME/ovra",     "/opt/`id`/ovra",      "/opt/100%/ovra",       "/opt/a;b&c|d/ovra",
      "/opt/new\nline/ovra", "/opt/tab\there/ovra", "/opt/(x)*?#~<>/ovra",  "/opt/plain/ovra",
  };
  for (const char* path : paths) {
    auto launch = launcher(path);
    ASSERT_TRUE(launch.enable().ok());
    EXPECT_EQ(exec_argv(*launch.entry_path()), (std::vector<std::string>{path, "--flag1", "--flag2"})) << path;
  }
}

TEST(LaunchAtLogin, ExecLineQuotesOnlyWhatNeedsIt) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/usr/bin/ovra", "--flag1"}, "/usr/bin/ovra --flag1"},
      {{"/opt/Ovra App/ovra"}, "\"/opt/Ovra App/ovra\""},
      {{"/opt/say \"hi\"/ovra"}, "\"/opt/say \\\\\"hi\\\\\"/ovra\""},
      {{"/opt/$x`y`/ovra"}, "\"/opt/\\\\$x\\\\`y\\\\`/ovra\""},
      {{"/opt/back\\slash"}, "\"/opt/back\\\\\\\\slash\""},
      {{"/opt/100%/ovra"}, "/opt/100%%/ovra"},
      {{""}, "\"\""},
  };
  for (const auto& [argv, line] : cases) EXPECT_EQ(desktop_exec_line(argv), line) << argv[0];
}

}  // namespace
}  // namespace ovra::desktop
