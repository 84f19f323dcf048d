/*
 * Runs the autostart commands against a LaunchAtLogin entry in a temporary home, with a fake tray
 * check item and the app's recorded events as observers. After a set request the entry, the tray
 * mark, the event and the reply must all show the same state. Failures are provoked by real files
 * and directories placed in the way. The last test reaches the same LaunchAtLogin object through
 * the plugin commands of AutostartService.
 */
#include "desktop/autostart_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/autostart_service.hpp"
#include "desktop/launch_at_login.hpp"
#include "desktop/tray.hpp"
#include "fake_app.hpp"
#include "fake_resident.hpp"
#include "settings_test_home.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;
using testing::call_body;
using testing::reply_text;

struct AutostartFixture : ::testing::Test {
  AutostartFixture() {
    app.state.manage<LaunchAtLogin>("ovra_lib::LaunchAtLoginManager", launch);
    app.state.manage<TrayAutostartState>("ovra_lib::TrayAutostartState", tray);
  }
  // Declared first, so the home is set up before the other members are built and outlives them.
  settings::test::TempHome home;
  std::shared_ptr<LaunchAtLogin> launch =
      std::make_shared<LaunchAtLogin>("test.ovra.app", "Ovra", "/opt/ovra/ovra", std::vector<std::string>{});
  std::shared_ptr<TrayAutostartState> tray = std::make_shared<TrayAutostartState>();
  std::shared_ptr<testing::FakeCheckItem> item = std::make_shared<testing::FakeCheckItem>(false);
  testing::FakeApp app;
};

TEST_F(AutostartFixture, SetAnswersTheStateReadBackAndKeepsTrayAndPagesInStep) {
  // The fixture leaves the tray without an item; a test that wants one attaches it here.
  tray->item = item;
  // Each value comes twice, because asking for the state already in force must still succeed and
  // emit the event.
  for (bool wanted : {true, true, false, false}) {
    app.emitted.clear();
    EXPECT_EQ(reply_text(call_body(set_autostart_enabled, app, "set_autostart_enabled", {{"enabled", wanted}})),
              wanted ? "true" : "false");
    EXPECT_EQ(*launch->is_enabled(), wanted);
    EXPECT_EQ(item->mark, wanted);
    EXPECT_EQ(app.emitted, (std::vector<std::pair<std::string, Json>>{{"autostart-updated", wanted}}));
    EXPECT_EQ(reply_text(call_body(get_autostart_enabled, app, "get_autostart_enabled", Json::object())),
              wanted ? "true" : "false");
  }
}

TEST_F(AutostartFixture, WithoutATrayTheEventAndAnswerStillFollow) {
  EXPECT_EQ(reply_text(call_body(set_autostart_enabled, app, "set_autostart_enabled", {{"enabled", true}})), "true");
  EXPECT_EQ(app.emitted.size(), 1u);
}

TEST_F(AutostartFixture, FailuresReplyOnlyTheError) {
  tray->item = item;
  fs::create_directories(home.root() / "config");
  // A plain file where the autostart directory belongs makes the creation fail without depending
  // on access rights.
  std::ofstream(home.root() / "config" / "autostart") << "a file";
  auto reply = reply_text(call_body(set_autostart_enabled, app, "set_autostart_enabled", {{"enabled", true}}));
  EXPECT_EQ(reply.rfind("error: Failed to enable autostart: Failed to create ", 0), 0u) << reply;
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_FALSE(item->mark);

  fs::remove(home.root() / "config" / "autostart");
  // A directory with content at the entry's own path can be neither removed nor read as a file, so
  // one obstacle serves both the disable and the status check.
  fs::create_directories(home.root() / "config/autostart/test.ovra.app.desktop/inside");
  reply = reply_text(call_body(set_autostart_enabled, app, "set_autostart_enabled", {{"enabled", false}}));
  EXPECT_EQ(reply.rfind("error: Failed to disable autostart: Failed to remove ", 0), 0u) << reply;
  reply = reply_text(call_body(get_autostart_enabled, app, "get_autostart_enabled", Json::object()));
  EXPECT_EQ(reply.rfind("error: Failed to read autostart status: Failed to read ", 0), 0u) << reply;
  EXPECT_TRUE(app.emitted.empty());
}

TEST_F(AutostartFixture, BadArgumentsDoNoWork) {
  // A missing value, a string and a number: neither "true" nor 1 is converted to a boolean.
  for (Json args : {Json::object(), Json{{"enabled", "true"}}, Json{{"enabled", 1}}}) {
    auto reply = reply_text(call_body(set_autostart_enabled, app, "set_autostart_enabled", args));
    EXPECT_EQ(reply.rfind("error: invalid args `enabled` for command `set_autostart_enabled`", 0), 0u) << reply;
  }
  EXPECT_FALSE(fs::exists(*launch->entry_path()));
  EXPECT_TRUE(app.emitted.empty());
}

TEST_F(AutostartFixture, ServiceCommandsSwitchTheSameEntry) {
  AutostartService service(launch);
  shell::CommandRegistry commands;
  commands.declare(service);
  // Wraps the registry as a handler for call_body; the part after the bar selects the service's
  // command.
  auto run = [&](const std::string& command) {
    return reply_text(call_body([&](shell::AppHandle& app, shell::CommandCall& call) { commands.run(app, call); }, app,
                                "plugin:autostart|" + command, Json::object()));
  };
  EXPECT_EQ(run("is_enabled"), "false");
  EXPECT_EQ(run("enable"), "null");
  EXPECT_EQ(run("is_enabled"), "true");
  EXPECT_EQ(run("disable"), "null");
  EXPECT_EQ(run("is_enabled"), "false");
  // The error names the command without its plugin prefix.
  EXPECT_EQ(run("toggle"), "error: Command toggle not found");
}

}  // namespace
}  // namespace ovra::desktop
