/*
 * Drives the tray's menu, icon and main-window handlers against a fake app and a fake check item,
 * then compares window flags, emitted events and captured output. LaunchAtLogin works inside a
 * temporary home, so the autostart tests follow a click through files on disk, the state read
 * back, the mark and the event sent to the app. Tests with several rows reset what the last row
 * left behind.
 */
#include "desktop/tray_handlers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_app.hpp"
#include "fake_resident.hpp"
#include "settings_test_home.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;
using testing::CapturedOutput;
using testing::FakeApp;
using testing::FakeCheckItem;

struct TrayFixture : ::testing::Test {
  // Declared before launch, so the temporary home is in place when LaunchAtLogin is built and
  // outlives it.
  settings::test::TempHome home;
  LaunchAtLogin launch{"test.ovra.app", "Ovra", "/opt/ovra/ovra", {"--flag1", "--flag2"}};
  FakeApp app;
  FakeCheckItem item{false};

  testing::FakeWindow& hidden_main() {
    auto& main = app.add_window("main");
    main.visible = false;
    main.minimized = true;
    return main;
  }
  // Puts a plain file where the autostart folder belongs, so the folder can't be created and
  // enabling fails even for a user with full rights.
  void block_autostart_folder() {
    fs::create_directories(home.root() / "config");
    std::ofstream(home.root() / "config" / "autostart") << "x";
  }
};

TEST_F(TrayFixture, ShowAndSettingsBringMainForward) {
  for (const char* id : {"show", "settings"}) {
    auto& main = hidden_main();
    // app is shared by both passes; without the clear, events of one id would count for the next.
    app.emitted.clear();
    on_tray_menu_event(app, launch, item, id);
    EXPECT_TRUE(main.visible && main.focused && !main.minimized) << id;
    const auto expected = std::string(id) == "settings"
                              ? std::vector<std::pair<std::string, Json>>{{"open-settings", nullptr}}
                              : std::vector<std::pair<std::string, Json>>{};
    EXPECT_EQ(app.emitted, expected) << id;
  }
}

TEST_F(TrayFixture, SettingsWithoutMainAndUnknownIdsDoNothing) {
  // No window was added, so even the known ids have nothing to act on; "Quit" shows that ids are
  // compared with their case.
  for (const char* id : {"settings", "show", "nonsense", "Quit", ""}) on_tray_menu_event(app, launch, item, id);
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_FALSE(app.exit_code);
  EXPECT_FALSE(fs::exists(*launch.entry_path()));
}

TEST_F(TrayFixture, QuitExitsWithZero) {
  on_tray_menu_event(app, launch, item, "quit");
  EXPECT_EQ(app.exit_code, 0);
}

struct AutostartCase {
  const char* name;
  bool mark;  // as the menu left it
  // Overrides mark: the row sets both and still expects autostart off.
  bool unreadable_mark;
  bool entry_before;
  bool blocked_folder;  // enabling fails
  bool state_after;
  const char* out;
  const char* err;
};

TEST_F(TrayFixture, AutostartFollowsTheMarkAndShowsTheStateReadBack) {
  const AutostartCase cases[] = {
      {"turn on", true, false, false, false, true, "Autostart enabled\n", ""},
      {"turn off", false, false, true, false, false, "Autostart disabled\n", ""},
      {"unreadable mark turns off", true, true, true, false, false, "Autostart disabled\n", ""},
      {"enabling fails", true, false, false, true, false, "", "Failed to enable autostart: Io(\"Failed to create "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Removes the entry folder or the blocking file of the last row; the error code keeps a failed
    // removal from throwing.
    fs::remove_all(home.root() / "config" / "autostart", ignored);
    if (c.entry_before) {
      ASSERT_TRUE(launch.enable().ok());
    }
    if (c.blocked_folder) block_autostart_folder();
    FakeCheckItem check(c.mark);
    check.unreadable = c.unreadable_mark;
    app.emitted.clear();

    CapturedOutput output;
    on_tray_menu_event(app, launch, check, "autostart");
    output.finish();

    // Launch, mark and event must agree on one state, also when enabling fails: there the mark
    // goes in as true and must come back false.
    EXPECT_EQ(*launch.is_enabled(), c.state_after);
    EXPECT_EQ(check.mark, c.state_after);
    EXPECT_EQ(app.emitted, (std::vector<std::pair<std::string, Json>>{{"autostart-updated", c.state_after}}));
    EXPECT_EQ(output.out, c.out);
    // rfind from position 0 is a prefix test: the rest of the failure text depends on the
    // temporary path.
    EXPECT_EQ(output.err.rfind(c.err, 0), 0u) << output.err;
  }
}

// The entry is made and the event says true even though the mark can't be set; only stderr tells
// of the refusal.
TEST_F(TrayFixture, AFailedMarkIsReportedAfterTheEvent) {
  item.mark = true;
  item.refuse_set = true;
  CapturedOutput output;
  on_tray_menu_event(app, launch, item, "autostart");
  output.finish();
  EXPECT_EQ(app.emitted, (std::vector<std::pair<std::string, Json>>{{"autostart-updated", true}}));
  EXPECT_EQ(output.err, "Failed to sync autostart tray checkmark: NotFound(\"autostart\")\n");
}

TEST_F(TrayFixture, OnlyAReleasedLeftClickBringsMainForward) {
  const std::pair<TrayClickEvent, bool> cases[] = {
      {{TrayEventKind::click, MouseButton::left, true}, true},
      {{TrayEventKind::click, MouseButton::left, false}, false},
      {{TrayEventKind::click, MouseButton::right, true}, false},
      {{TrayEventKind::click, MouseButton::middle, true}, false},
      {{TrayEventKind::double_click, MouseButton::left, false}, false},
      {{TrayEventKind::enter, MouseButton::left, false}, false},
      {{TrayEventKind::move, MouseButton::left, false}, false},
      {{TrayEventKind::leave, MouseButton::left, false}, false},
  };
  for (const auto& [event, forward] : cases) {
    auto& main = hidden_main();
    on_tray_icon_event(app, event);
    EXPECT_EQ(main.visible, forward) << static_cast<int>(event.kind) << static_cast<int>(event.button);
  }
  FakeApp empty;
  on_tray_icon_event(empty, {TrayEventKind::click, MouseButton::left, true});  // no "main": nothing
}

TEST_F(TrayFixture, ClosingMainHidesItAndKeepsIt) {
  auto& main = app.add_window("main");
  EXPECT_TRUE(on_main_window_event(app));
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.closed);
}

}  // namespace
}  // namespace ovra::desktop
