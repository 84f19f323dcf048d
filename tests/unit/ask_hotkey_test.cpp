/*
 * Drives the Ask hotkey and the listening Escape shortcut through a fake app whose shortcut
 * backend records registrations in a list. The fixture puts one FakeShortcuts into the app's
 * state, directly and behind the desktop shortcuts, so a test registers through app, fires through
 * shortcuts->press and reads the announced events from app.emitted. Command replies are compared
 * as text, where a JSON null reads "null" and a failure starts with "error: ". Registrations and
 * events pile up within a test, so the order of its steps matters.
 */
#include "ask/ask_hotkey.hpp"

#include <gtest/gtest.h>

#include "fake_app.hpp"
#include "fake_resident.hpp"
#include "overlay/escape_shortcut.hpp"

namespace ovra::ask {
namespace {

using overlay::register_escape_shortcut;
using overlay::release_escape_shortcut;
using platform::ShortcutState;
using testing::call_body;
using testing::reply_text;

struct HotkeyFixture : ::testing::Test {
  // The body runs after the members below are built, so both state entries can share the one
  // shortcuts object that the tests inspect.
  HotkeyFixture() {
    app.state.manage<platform::GlobalShortcuts>("ovra_lib::GlobalShortcuts", shortcuts);
    app.state.manage<platform::DesktopShortcuts>("ovra_lib::DesktopShortcuts",
                                                 platform::make_desktop_shortcuts(shortcuts, "test.app", false));
  }
  std::shared_ptr<testing::FakeShortcuts> shortcuts = std::make_shared<testing::FakeShortcuts>();
  testing::FakeApp app;

  std::string reregister(Json req) {
    return reply_text(call_body(reregister_global_hotkeys, app, "reregister_global_hotkeys", {{"req", req}}));
  }
};

TEST_F(HotkeyFixture, RegisterTrimsParsesAndReportsEachFailure) {
  const std::pair<const char*, const char*> cases[] = {
      {"   ", "Ask hotkey cannot be empty"},
      {"", "Ask hotkey cannot be empty"},
      {"  Ctrl+Foo ", "Invalid Ask hotkey 'Ctrl+Foo': UnknownKey(\"Foo\")"},
      {"Hyper+K", "Invalid Ask hotkey 'Hyper+K': UnknownModifier(\"Hyper\")"},
  };
  // The messages quote the trimmed text: "  Ctrl+Foo " is reported as 'Ctrl+Foo'.
  for (const auto& [text, error] : cases) {
    auto result = register_ask_hotkey(app, text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), error);
  }
  EXPECT_TRUE(shortcuts->registered.empty());

  ASSERT_TRUE(register_ask_hotkey(app, "  Alt+Space  ").ok());
  EXPECT_EQ(shortcuts->texts(), std::vector<std::string>{"Alt+Space"});

  // The text parses this time, so the error comes from the backend and not from the parser.
  shortcuts->refuse = true;
  auto refused = register_ask_hotkey(app, "Ctrl+Alt+K");
  EXPECT_EQ(refused.error(),
            "Failed to register Ask hotkey: FailedToRegister(\"Ctrl+Alt+K is taken by another application\")");
}

TEST_F(HotkeyFixture, EachPressAnnouncesTheHotkeyAndReleasesAreSilent) {
  ASSERT_TRUE(register_ask_hotkey(app, "Alt+Space").ok());
  // Index 0 is the only registered shortcut. Press, release, press must give two events, not
  // three.
  shortcuts->press(0);
  shortcuts->press(0, ShortcutState::released);
  shortcuts->press(0);
  EXPECT_EQ(app.emitted, (std::vector<std::pair<std::string, Json>>{{"ask-hotkey-triggered", nullptr},
                                                                    {"ask-hotkey-triggered", nullptr}}));
}

TEST_F(HotkeyFixture, ReregisterReleasesThePreviousHotkeyFirst) {
  ASSERT_TRUE(register_ask_hotkey(app, "Alt+Space").ok());
  testing::CapturedOutput output;
  EXPECT_EQ(reregister({{"previousAsk", "Alt+Space"}, {"ask", " Alt+Space"}}), "null");
  output.finish();
  // The log line shows the text as it was sent, before trimming, hence the blank after "ask=".
  EXPECT_EQ(output.out, "Re-registering global hotkey ask= Alt+Space\n");
  EXPECT_EQ(shortcuts->texts(), std::vector<std::string>{"Alt+Space"});

  // The previous hotkey is found by its meaning, not its spelling: " alt+space " releases
  // Alt+Space.
  EXPECT_EQ(reregister({{"previousAsk", " alt+space "}, {"ask", "Ctrl+Shift+Space"}}), "null");
  EXPECT_EQ(shortcuts->texts(), std::vector<std::string>{"Ctrl+Shift+Space"});
}

TEST_F(HotkeyFixture, ReregisterPassesOverPreviousTextsItCannotUse) {
  // Blank, unparsable, valid but not registered, and null, which here stands for leaving the field
  // out of the request.
  for (Json previous : {Json("   "), Json("Ctrl+Nope"), Json("Alt+F1"), Json(nullptr)}) {
    // The cases share one fixture, so the two hotkeys of the case before have to go first.
    shortcuts->registered.clear();
    ASSERT_TRUE(register_ask_hotkey(app, "Alt+Space").ok());
    Json req{{"ask", "Ctrl+Alt+K"}};
    if (!previous.is_null()) req["previousAsk"] = previous;
    EXPECT_EQ(reregister(req), "null") << previous;
    // Nothing named a registered hotkey: the earlier one stays beside the new one.
    EXPECT_EQ(shortcuts->texts(), (std::vector<std::string>{"Alt+Space", "Ctrl+Alt+K"})) << previous;
  }
}

TEST_F(HotkeyFixture, ReregisterRepliesTheRegistrationError) {
  ASSERT_TRUE(register_ask_hotkey(app, "Alt+Space").ok());
  // The release comes before the new text is checked, so an error reply does not mean that nothing
  // changed.
  EXPECT_EQ(reregister({{"previousAsk", "Alt+Space"}, {"ask", " "}}), "error: Ask hotkey cannot be empty");
  EXPECT_TRUE(shortcuts->registered.empty());  // the previous one stays released
  // rfind with position 0 is a starts-with check; the rest of the message is left open.
  EXPECT_EQ(reregister({{"ask", 5}}).rfind("error: invalid args `req` for command `reregister_global_hotkeys`", 0), 0u);
}

TEST_F(HotkeyFixture, OnAnX11SessionTheHotkeyReachesEverywhere) {
  ASSERT_TRUE(register_ask_hotkey(app, "Alt+Space").ok());
  auto reply = call_body(ask_hotkey_reach, app, "ask_hotkey_reach", {{"hotkey", "Alt+Space"}});
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(reply->kind, shell::ReplyValue::Kind::json);
  // Whole objects are compared, so the three null keys must be present in the reply too.
  EXPECT_EQ(
      reply->json,
      (Json{{"reach", "everywhere"}, {"assignedTrigger", nullptr}, {"problem", nullptr}, {"askCommand", nullptr}}));
}

TEST_F(HotkeyFixture, EscapeIsRegisteredOnceAndAnnouncesCancel) {
  ASSERT_TRUE(register_escape_shortcut(app).ok());
  // Registering again while Escape is held succeeds without a second entry, so one press gives one
  // event.
  ASSERT_TRUE(register_escape_shortcut(app).ok());
  EXPECT_EQ(shortcuts->texts(), std::vector<std::string>{"Escape"});
  shortcuts->press(0);
  shortcuts->press(0, ShortcutState::released);
  EXPECT_EQ(app.emitted, (std::vector<std::pair<std::string, Json>>{{"listening-cancel", nullptr}}));

  release_escape_shortcut(app);
  release_escape_shortcut(app);  // not registered: fine
  EXPECT_TRUE(shortcuts->registered.empty());

  // A refusal is reported twice: in the result and as a line on the error output.
  shortcuts->refuse = true;
  testing::CapturedOutput output;
  EXPECT_FALSE(register_escape_shortcut(app).ok());
  output.finish();
  EXPECT_EQ(
      output.err,
      "Failed to register listening Escape shortcut: FailedToRegister(\"Escape is taken by another application\")\n");
}

}  // namespace
}  // namespace ovra::ask
