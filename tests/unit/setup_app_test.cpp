/*
 * Runs setup_app on a fake application in a temporary home and checks what a start leaves behind:
 * the autostart entry and its marker, the tray, the close hook, the Ask hotkey and the lines it
 * prints. The fixture owns the home, and each Start stands for one launch with its own fakes. Only
 * the files in the home pass from one Start to the next, which is how the tests play several
 * launches. Files and refusals have to be in place before run(), because the whole start happens
 * inside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/setup.hpp"
#include "desktop/launch_at_login.hpp"
#include "desktop/tray.hpp"
#include "fake_app.hpp"
#include "fake_resident.hpp"
#include "settings/config_store.hpp"
#include "settings_test_home.hpp"

namespace ovra::app {
namespace {

namespace fs = std::filesystem;
using desktop::LaunchAtLogin;
using testing::CapturedOutput;

// One start of the application: the managed state the start-up registers, over the home.
struct Start {
  // The members below are initialised before this body runs, so the fakes exist when they are
  // registered. The application shares them with the test, which can therefore look at the same
  // objects that setup_app changed.
  Start() {
    app.state.manage<LaunchAtLogin>("ovra_lib::LaunchAtLoginManager", launch);
    app.state.manage<desktop::Tray>("ovra_lib::Tray", tray);
    app.state.manage<desktop::TrayAutostartState>("ovra_lib::TrayAutostartState", tray_state);
    app.state.manage<platform::GlobalShortcuts>("ovra_lib::GlobalShortcuts", shortcuts);
    app.state.manage<platform::DesktopShortcuts>("ovra_lib::DesktopShortcuts",
                                                 platform::make_desktop_shortcuts(shortcuts, "test.app", false));
    app.add_window("main");
  }
  // The texts are copied once the capture has finished, so out and err are empty until run()
  // returns.
  Result<void> run() {
    CapturedOutput output;
    auto result = setup_app(app);
    output.finish();
    out = output.out;
    err = output.err;
    return result;
  }
  // Item 2 is "Start at Launch", the one entry with a check mark. It exists only after a run that
  // built the menu; before that, at() throws.
  bool checked() const { return tray->items.at(2).check->mark; }

  std::shared_ptr<LaunchAtLogin> launch =
      std::make_shared<LaunchAtLogin>("test.ovra.app", "Ovra", "/opt/ovra/ovra", std::vector<std::string>{"--flag1"});
  std::shared_ptr<testing::FakeTray> tray = std::make_shared<testing::FakeTray>();
  std::shared_ptr<desktop::TrayAutostartState> tray_state = std::make_shared<desktop::TrayAutostartState>();
  std::shared_ptr<testing::FakeShortcuts> shortcuts = std::make_shared<testing::FakeShortcuts>();
  testing::FakeApp app;
  std::string out, err;
};

struct SetupFixture : ::testing::Test {
  settings::test::TempHome home;
  fs::path marker() const { return home.settings_folder() / ".autostart_configured"; }
  fs::path autostart_folder() const { return home.root() / "config" / "autostart"; }
  // A missing file reads as an empty string, so comparing the marker with "configured" also proves
  // that it exists.
  std::string read(const fs::path& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

constexpr const char* first_run_line = "Autostart enabled by default on first run\n";

struct FirstRunCase {
  const char* name;
  bool marker_before;
  bool entry_before;
  bool blocked_folder;  // the autostart folder is a file: enabling fails
  bool enabled_after;
  bool announced;  // the first-run line
  const char* err;
};

// The marker tells a first start from a later one. Without it the start turns autostart on, unless
// an entry is already there, and then writes the marker; with it the entry stays as the user left
// it, on or off.
TEST_F(SetupFixture, FirstRunDefaultAndTheMarker) {
  const FirstRunCase cases[] = {
      {"first start", false, false, false, true, true, ""},
      {"after the user turned it off", true, false, false, false, false, ""},
      {"after the user turned it on", true, true, false, true, false, ""},
      {"an entry made by other means", false, true, false, true, false, ""},
      {"enabling fails", false, false, true, false, false,
       "Failed to enable autostart on first run: Io(\"Failed to create "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // The marker and the autostart folder both lie below config, so every case begins like a new
    // home.
    fs::remove_all(home.root() / "config", ignored);
    Start start;
    if (c.entry_before) {
      ASSERT_TRUE(start.launch->enable().ok());
    }
    if (c.marker_before) {
      fs::create_directories(home.settings_folder());
      std::ofstream(marker()) << "configured";
    }
    // A plain file where the folder belongs makes enabling fail even for root, whom missing
    // permissions would not stop.
    if (c.blocked_folder) {
      fs::create_directories(autostart_folder().parent_path());
      std::ofstream(autostart_folder()) << "x";
    }

    ASSERT_TRUE(start.run().ok());
    EXPECT_EQ(*start.launch->is_enabled(), c.enabled_after);
    EXPECT_EQ(start.checked(), c.enabled_after);
    EXPECT_EQ(start.out.find(first_run_line) != std::string::npos, c.announced) << start.out;
    // Searching backwards from position 0 tests for a prefix, as the rest of the message depends
    // on the path and the system.
    EXPECT_EQ(start.err.rfind(c.err, 0), 0u) << start.err;
    EXPECT_EQ(read(marker()), "configured");  // written whenever it was missing
  }
}

TEST_F(SetupFixture, TheStartRemovesWhatKilledSavesLeftAndWritesNoSettings) {
  fs::create_directories(home.settings_folder());
  std::ofstream(home.config_file()) << "{}";
  // The settings file's name with a leading dot and a random ending, as an interrupted save leaves
  // it; the contents show why it must not stay.
  const fs::path left = home.settings_folder() / ".config.json.Ab12Cd";
  std::ofstream(left) << "{\"apiKey\":\"a key the user has since deleted\"}";
  Start start;
  ASSERT_TRUE(start.run().ok());
  EXPECT_FALSE(fs::exists(left));
  // Still the same two bytes: the start has not written the settings back with defaults filled in.
  EXPECT_EQ(read(home.config_file()), "{}");
}

// The first start finds an entry, so it enables nothing, but it must write the marker all the
// same. Without that, the second start would take itself for the first and turn autostart back on.
TEST_F(SetupFixture, AUsersOffIsNeverUndoneByALaterStart) {
  {
    Start first;  // an entry made by other means, no marker yet
    ASSERT_TRUE(first.launch->enable().ok());
    ASSERT_TRUE(first.run().ok());
    ASSERT_TRUE(first.launch->disable().ok());  // the user turns it off
  }
  Start next;
  ASSERT_TRUE(next.run().ok());
  EXPECT_FALSE(*next.launch->is_enabled());
  EXPECT_EQ(next.out.find(first_run_line), std::string::npos);
}

// The marker is written even when enabling failed. The second start could succeed, since the
// blocking file is gone, yet it does not try and reports nothing.
TEST_F(SetupFixture, AFailedFirstEnableIsTheOnlyAttempt) {
  fs::create_directories(autostart_folder().parent_path());
  std::ofstream(autostart_folder()) << "x";
  Start first;
  ASSERT_TRUE(first.run().ok());
  EXPECT_NE(first.err.find("Failed to enable autostart on first run"), std::string::npos);
  fs::remove(autostart_folder());
  Start next;
  ASSERT_TRUE(next.run().ok());
  EXPECT_FALSE(*next.launch->is_enabled());
  EXPECT_EQ(next.err, "");
}

TEST_F(SetupFixture, TheTrayMenuItsHandlersAndTheCloseHook) {
  Start start;
  ASSERT_TRUE(start.run().ok());
  // An ASSERT, because the loop and the lines after it index the items directly.
  ASSERT_EQ(start.tray->items.size(), 4u);
  const std::pair<const char*, const char*> expected[] = {
      {"show", "Show Ovra"}, {"settings", "Settings"}, {"autostart", "Start at Launch"}, {"quit", "Quit"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(start.tray->items[i].id, expected[i].first);
    EXPECT_EQ(start.tray->items[i].text, expected[i].second);
    EXPECT_EQ(start.tray->items[i].check != nullptr, i == 2);
  }
  EXPECT_TRUE(start.tray->shown);
  // Compares pointers: the state must hold the very item that is in the menu, or later changes to
  // its mark would not show in the tray.
  EXPECT_EQ(start.tray_state->item, start.tray->items[2].check);

  auto& main = *start.app.windows["main"];
  ASSERT_TRUE(main.close_request);
  // True means the request was dealt with: the window is only hidden, and a left click on the tray
  // icon shows it again.
  EXPECT_TRUE(main.close_request());
  EXPECT_FALSE(main.visible);
  start.tray->callbacks.on_icon({desktop::TrayEventKind::click, desktop::MouseButton::left, true});
  EXPECT_TRUE(main.visible);

  // The first start in this new home has enabled autostart, so the handler finds it on with the
  // mark already cleared.
  start.tray->items[2].check->mark = false;  // the user unticks "Start at Launch"
  start.tray->callbacks.on_menu("autostart");
  EXPECT_FALSE(*start.launch->is_enabled());
  start.tray->callbacks.on_menu("quit");
  EXPECT_EQ(start.app.exit_code, 0);
}

// Missing, empty and unparsable settings fall back to Alt+Space without an error. A stored hotkey
// is taken as it is: an empty or unknown one is reported and nothing is registered in its place.
// The printed line keeps the stored spelling, while the registered form is normalised, so
// "ctrl+alt+k" becomes "Ctrl+Alt+K".
TEST_F(SetupFixture, TheAskHotkeyComesFromTheSettingsOrFallsBack) {
  struct HotkeyCase {
    const char* name;
    // Optional, since an empty file and an empty hotkey are cases of their own, apart from having
    // none.
    std::optional<std::string> config_file;  // none: no file
    std::optional<std::string> stored;       // a saved record with this hotkey
    const char* line;
    std::vector<std::string> registered;
    const char* err;
  };
  const HotkeyCase cases[] = {
      {"no settings", std::nullopt, std::nullopt, "Registering global hotkey (Ask: Alt+Space)\n", {"Alt+Space"}, ""},
      {"unparsable settings",
       "{not json",
       std::nullopt,
       "Registering global hotkey (Ask: Alt+Space)\n",
       {"Alt+Space"},
       ""},
      {"empty file", "", std::nullopt, "Registering global hotkey (Ask: Alt+Space)\n", {"Alt+Space"}, ""},
      {"stored hotkey",
       std::nullopt,
       "ctrl+alt+k",
       "Registering global hotkey (Ask: ctrl+alt+k)\n",
       {"Ctrl+Alt+K"},
       ""},
      {"empty hotkey",
       std::nullopt,
       "",
       "Registering global hotkey (Ask: )\n",
       {},
       "Failed to register global hotkeys: Ask hotkey cannot be empty\n"},
      {"unparsable hotkey",
       std::nullopt,
       "Ctrl+Wobble",
       "Registering global hotkey (Ask: Ctrl+Wobble)\n",
       {},
       "Failed to register global hotkeys: Invalid Ask hotkey 'Ctrl+Wobble': UnknownKey(\"Wobble\")\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(home.settings_folder(), ignored);
    fs::create_directories(home.settings_folder());
    // With the marker in place the first-run step stays out of the way, so err can be compared
    // whole with the hotkey's message.
    std::ofstream(marker()) << "configured";
    if (c.config_file) std::ofstream(home.config_file()) << *c.config_file;
    if (c.stored) {
      settings::Config config;
      config.hotkey = *c.stored;
      ASSERT_TRUE(settings::save_config(config).ok());
    }
    Start start;
    ASSERT_TRUE(start.run().ok());
    EXPECT_NE(start.out.find(c.line), std::string::npos) << start.out;
    EXPECT_EQ(start.shortcuts->texts(), c.registered);
    EXPECT_EQ(start.err, c.err);
    EXPECT_TRUE(start.tray->shown);
  }
}

// A hotkey that another program holds is no reason to stop: the error is printed and the result is
// still a success.
TEST_F(SetupFixture, ATakenHotkeyIsReportedAndTheStartGoesOn) {
  Start start;
  start.shortcuts->refuse = true;
  ASSERT_TRUE(start.run().ok());
  EXPECT_NE(start.err.find("Failed to register global hotkeys: Failed to register Ask hotkey: FailedToRegister("),
            std::string::npos)
      << start.err;
}

TEST_F(SetupFixture, ATrayThatCannotBeBuiltEndsTheStep) {
  Start start;
  start.tray->refuse_check_item = true;
  auto result = start.run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "menu item could not be created");
  // Shortcuts come after the tray, so a start that ends at the tray has registered none.
  EXPECT_TRUE(start.shortcuts->registered.empty());
}

TEST_F(SetupFixture, WithoutAHomeFolderTheStepStops) {
  // Built while the variables are still set; the fixture's home puts the previous environment back
  // when the test ends.
  Start start;
  ::unsetenv("HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  // Calls setup_app directly instead of run(), as a missing config folder is thrown and not
  // returned as a Result.
  try {
    (void)setup_app(start.app);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Failed to get config directory");
  }
}

// There is no window to hang the close hook on, and the start passes over that.
TEST_F(SetupFixture, MainWithoutAWindowIsNoFailure) {
  Start start;
  start.app.windows.clear();
  EXPECT_TRUE(start.run().ok());
}

}  // namespace
}  // namespace ovra::app
