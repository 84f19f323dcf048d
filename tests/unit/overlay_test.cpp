// Overlay logic without an X server: window settings, the refocus radius, the order of shows and
// hides, the hide replies and events, the pointer reader's failure, and the cursor file look-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fake_app.hpp"
#include "overlay/follow_loop.hpp"
#include "overlay/overlay_commands.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/overlay_window.hpp"
#include "overlay/pointer_reader.hpp"
#include "overlay/recording_cursors.hpp"

namespace ovra::overlay {
namespace {

using testing::FakeApp;

TEST(OverlayWindow, SettingsOfTheFourWindows) {
  struct Case {
    const OverlayKind& kind;
    const char* page;
    int width, height;
    bool focus;
  };
  // The spinner is the one card here that takes no focus, and the last check below ties that to
  // click-through: focus false means clicks pass to what lies beneath, focus true means the card
  // receives them.
  const Case cases[] = {{input_textarea, "input.html", 340, 280, true},
                        {response_popup, "popup.html", 640, 640, true},
                        {listening_popup, "listening.html", 280, 180, true},
                        {loading_spinner, "loading.html", 360, 120, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const shell::WindowOptions options = overlay_options(c.kind);
    EXPECT_EQ(options.label, c.kind.label);
    EXPECT_EQ(options.url, c.page);
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
    // The options carry a fixed position and visible = false, so a new window does not appear at
    // 0,0. The place that depends on the pointer is worked out apart from them, by overlay_place.
    EXPECT_EQ(std::pair(options.x, options.y), std::pair(0, 0));
    EXPECT_TRUE(options.has_position);
    EXPECT_TRUE(options.transparent && options.always_on_top && options.skip_taskbar);
    EXPECT_FALSE(options.decorations || options.shadow || options.resizable || options.visible);
    EXPECT_EQ(options.focus, c.focus);
    EXPECT_EQ(options.click_through, !c.focus);
  }
}

TEST(OverlayWindow, PlacedBesideAPointerSeenElseCentredOnItsMonitor) {
  const std::vector<platform::MonitorArea> monitors = {{"A", 0, 0, 1280, 720, true}, {"B", 1280, 0, 1920, 1080, false}};
  struct Case {
    const char* what;
    platform::PointerPosition pointer;
    std::vector<platform::MonitorArea> monitors;
    int x, y;
  };
  // For the 340 by 280 card, a seen pointer at 500,300 gives 520,320, that is 20 pixels right and
  // down. An unseen one centres the card on the monitor that holds the last position: 470,220 on
  // the first, and on the second 1280 + 790 = 2070 and 400. The monitor's own origin has to be
  // added, or the card would land on the wrong screen.
  const Case cases[] = {
      {"seen: beside it", {500, 300, true}, monitors, 520, 320},
      {"seen, no monitors known: beside it", {500, 300, true}, {}, 520, 320},
      {"last seen on the first monitor", {500, 300, false}, monitors, (1280 - 340) / 2, (720 - 280) / 2},
      {"last seen on the second monitor", {1500, 900, false}, monitors, 1280 + (1920 - 340) / 2, (1080 - 280) / 2},
      {"last seen outside every monitor: the first", {5000, 5000, false}, monitors, (1280 - 340) / 2, (720 - 280) / 2},
  };
  for (const Case& c : cases) {
    const auto place = overlay_place(input_textarea, c.pointer, c.monitors);
    EXPECT_EQ(place.x, c.x) << c.what;
    EXPECT_EQ(place.y, c.y) << c.what;
  }
}

TEST(OverlayWindow, WhatEachCardDoesBesideItsWindow) {
  struct Case {
    const OverlayKind& kind;
    bool opened_by_hotkey, holds_escape, forces_close;
    std::string_view shown_event;
  };
  // An empty shown_event means the card announces nothing when shown; the response popup alone has
  // one. Being opened by hotkey and holding Escape are separate settings: the input card has the
  // first without the second.
  const Case cases[] = {{input_textarea, true, false, false, ""},
                        {response_popup, false, false, true, "response-popup-shown"},
                        {listening_popup, true, true, false, ""},
                        {loading_spinner, false, false, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind.label);
    EXPECT_EQ(c.kind.opened_by_hotkey, c.opened_by_hotkey);
    EXPECT_EQ(c.kind.holds_escape, c.holds_escape);
    EXPECT_EQ(c.kind.forces_close, c.forces_close);
    EXPECT_EQ(c.kind.shown_event, c.shown_event);
  }
  // Spares are built for every card, the hotkey cards first.
  std::vector<std::string_view> order;
  for (const OverlayKind* kind : overlay_kinds) order.push_back(kind->label);
  EXPECT_EQ(order,
            (std::vector<std::string_view>{"input-textarea", "listening-popup", "loading-spinner", "response-popup"}));
}

// The show and the follow loop place through the same function: a seen pointer needs no monitors.
TEST(OverlayWindow, PlacementOfEveryKindAtTheEdges) {
  const std::vector<platform::MonitorArea> monitors = {{"L", 0, 0, 1920, 1080, true},
                                                       {"R", 1920, 0, 2560, 1440, false}};
  struct Case {
    const char* what;
    const OverlayKind& kind;
    platform::PointerPosition pointer;
    int x, y;
    bool seen;
  };
  // A monitor covers its first column and row but not the one past its size: L ends at x 1919 and
  // y 1079, so x 1920 belongs to R and y 1080 at x 5 to neither. The unseen cases give 820,450,
  // then 1920 + 960 = 2880 and 400, then 780,480 from the fallback to L.
  const Case cases[] = {
      {"seen at the origin", response_popup, {0, 0, true}, 20, 20, true},
      {"seen on the second monitor", loading_spinner, {2000, 10, true}, 2020, 30, true},
      {"unseen at the first monitor's last column",
       listening_popup,
       {1919, 0, false},
       (1920 - 280) / 2,
       (1080 - 180) / 2,
       false},
      {"unseen at the second monitor's first column",
       response_popup,
       {1920, 1439, false},
       1920 + (2560 - 640) / 2,
       (1440 - 640) / 2,
       false},
      {"unseen just below the first monitor: the first",
       loading_spinner,
       {5, 1080, false},
       (1920 - 360) / 2,
       (1080 - 120) / 2,
       false},
  };
  for (const Case& c : cases) {
    const auto place = overlay_place(c.kind, c.pointer, monitors);
    // `seen` is carried from the pointer into the result, so a caller can tell a place beside the
    // pointer from a centred one.
    EXPECT_EQ(std::tuple(place.x, place.y, place.seen), std::tuple(c.x, c.y, c.seen)) << c.what;
  }
}

TEST(FollowLoop, RefocusOnlyBeyondTenPixelsFromTheLastCheck) {
  struct Case {
    int dx, dy;
    bool beyond;
  };
  // The distance is a straight line and the limit itself is not beyond: 6,8 gives 36 + 64 = 100,
  // exactly ten pixels, while 7,8 gives 113 and is over. Negative offsets count the same as
  // positive ones.
  for (const auto& [dx, dy, beyond] : {Case{6, 8, false}, Case{7, 8, true}, Case{10, 0, false}, Case{0, -11, true},
                                       Case{-7, -8, true}, Case{0, 0, false}}) {
    EXPECT_EQ(beyond_focus_radius({500, 500}, {500 + dx, 500 + dy}), beyond) << dx << "," << dy;
  }
}

struct OverlayCommands : ::testing::Test {
  // The commands find their state in the app under this name, so it has to be there before any of
  // them is called.
  OverlayCommands() { app.state.manage(overlay_state_name, std::make_shared<OverlayState>()); }

  // Runs one command and returns the reply it gave before returning. Nothing is drained here, so a
  // command that put off its reply would fail the expectation. Window work it queued stays in
  // `app` until the test calls drain().
  shell::ReplyValue call(void (*body)(shell::AppHandle&, shell::CommandCall&)) {
    std::optional<shell::ReplyValue> reply;
    shell::CommandCall call;
    call.responder = shell::Responder([&reply](shell::ReplyValue value) { reply = std::move(value); });
    body(app, call);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(shell::ReplyValue{});
  }

  FakeApp app;
};

TEST_F(OverlayCommands, HideThatOvertakesTheBuildLeavesNoWindow) {
  // The show replies before its task has run; the hide comes in before the build.
  EXPECT_EQ(call(show_loading_spinner).json, nullptr);
  EXPECT_EQ(call(hide_loading_spinner).json, nullptr);
  // Queued work runs here, after both replies. The show's task must notice that a hide came in
  // since and create no window.
  app.drain();
  EXPECT_TRUE(app.created.empty());
}

TEST_F(OverlayCommands, LaterShowOvertakesAnEarlierOne) {
  OverlayState& state = overlay_state(app);
  // begin() hands out a mark for the label and makes the previous mark for that label stale. A
  // queued show can thus ask is_current() whether it is still the latest.
  const auto first = state.begin("input-textarea");
  const auto second = state.begin("input-textarea");
  EXPECT_FALSE(state.is_current("input-textarea", first));
  EXPECT_TRUE(state.is_current("input-textarea", second));
  EXPECT_FALSE(state.is_current("loading-spinner", second));  // labels count apart
}

TEST_F(OverlayCommands, HidesCloseTheirWindowAndThePopupsIsAnnouncedEvenWithoutOne) {
  // There is no popup window at this point, yet the event must go out, with a null payload.
  EXPECT_EQ(call(hide_response_popup).json, nullptr);
  app.drain();
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0], (std::pair<std::string, Json>{"response-popup-hidden", nullptr}));

  auto& card = app.add_window("input-textarea");
  // A second window, to show that a hide closes the one with its own label and leaves others open.
  auto& other = app.add_window("loading-spinner");
  EXPECT_EQ(call(hide_input_textarea).json, nullptr);
  app.drain();
  EXPECT_TRUE(card.closed);
  EXPECT_FALSE(other.closed);
  // Still the popup's event alone: hiding the input card closes its window without announcing it.
  EXPECT_EQ(app.emitted.size(), 1u);
}

TEST(PointerReader, NamesTheDisplayItCannotOpen) {
  const char* saved = std::getenv("DISPLAY");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("DISPLAY", ":65000", 1);
  auto position = read_pointer();
  // DISPLAY is put back before the assertions, because a failed ASSERT leaves the test at once and
  // would skip the restore.
  if (previous) {
    setenv("DISPLAY", previous->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  ASSERT_FALSE(position.ok());
  EXPECT_EQ(position.error(), "Failed to create the pointer reader instance: cannot open X display \":65000\"");
}

TEST(RecordingCursors, FolderLookupAndMissingFiles) {
  // The process id keeps suites that run at the same time out of each other's folder.
  const auto exe = std::filesystem::temp_directory_path() / ("ovra-cursors-" + std::to_string(::getpid()));
  std::filesystem::create_directories(exe);
  // With no "icons" folder inside, the folder of the executable itself is used. Once "icons"
  // exists it is preferred, as the second half of the test shows.
  EXPECT_EQ(cursor_folder(exe), exe);
  auto missing = set_recording_cursors(exe);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Arrow cursor file not found at: " + debug_path(exe / "recording-cursor.cur"));

  std::filesystem::create_directory(exe / "icons");
  EXPECT_EQ(cursor_folder(exe), exe / "icons");
  std::ofstream(exe / "icons" / "recording-cursor.cur") << "not a cursor";
  auto broken = set_recording_cursors(exe);
  ASSERT_FALSE(broken.ok());
  // The type is read from the third and fourth bytes, low byte first. In "not a cursor" these are
  // "t" (0x74) and a space (0x20), which make 0x2074, or 8308.
  EXPECT_EQ(broken.error(), "Failed to load arrow cursor: not a cursor file (type 8308)");
  std::filesystem::remove_all(exe);
}

TEST(RecordingCursors, DebugFormOfPaths) {
  EXPECT_EQ(debug_path("/opt/ovra/icons/recording-cursor.cur"), "\"/opt/ovra/icons/recording-cursor.cur\"");
  // Quotes and backslashes get a backslash and a newline becomes \n, all within added quotes.
  EXPECT_EQ(debug_path("/a \"b\"\\c\n"), "\"/a \\\"b\\\"\\\\c\\n\"");
  // Other control characters are written in hex without leading zeros. The C++ escape \x01 ends
  // where it does because "y" is not a hex digit; a letter from a to f there would be taken into
  // it.
  EXPECT_EQ(debug_path(std::string("/x\x01y")), "\"/x\\u{1}y\"");
}

}  // namespace
}  // namespace ovra::overlay
