// Overlay windows for real: placement beside the pointer, following it, focus, the order of
// shows and hides, and the Escape shortcut of the listening card.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "overlay/overlay_commands.hpp"
#include "overlay/overlay_window.hpp"
#include "overlay_desktop.hpp"

namespace ovra::testing {
namespace {

struct Overlay {
  const overlay::OverlayKind& kind;
  Scenario::Body show;
  Scenario::Body hide;
};

const Overlay overlays[] = {
    {overlay::input_textarea, overlay::show_input_textarea, overlay::hide_input_textarea},
    {overlay::response_popup, overlay::show_response_popup, overlay::hide_response_popup},
    {overlay::listening_popup, overlay::show_listening_popup, overlay::hide_listening_popup},
    {overlay::loading_spinner, overlay::show_loading_spinner, overlay::hide_loading_spinner},
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Waits until `xid` has the focus that the pointer's last move to (x, y) should bring it. The
// card's focus step is a few tries a short time apart, which a loaded window manager can let pass
// by; then only a further move makes the follow loop try again, so the pointer moves on beyond the
// loop's focus radius and back, as a user would, until the card has the focus. The pointer may be
// left at either place.
bool takes_focus_as_the_pointer_moves(Scenario& s, unsigned long xid, int x, int y) {
  bool nudged = false;
  return eventually(
      [&] {
        if (s.has_focus(xid)) return true;
        nudged = !nudged;
        s.warp(nudged ? x + 20 : x, nudged ? y + 20 : y);
        return false;
      },
      120s);
}

TEST(OverlayWindows, OpenBesideThePointerFollowItAndTakeTheFocusExceptTheSpinner) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    for (const Overlay& overlay : overlays) {
      const std::string label(overlay.kind.label);
      SCOPED_TRACE(label);
      s.warp(100, 200);
      EXPECT_EQ(s.call(overlay.show).json, nullptr);
      unsigned long xid = 0;
      ASSERT_TRUE(eventually([&] { return (xid = s.xid(label)) && s.geometry(xid).viewable; }));
      EXPECT_TRUE(eventually([&] { return s.count(label, "rendered") == 1; }));
      EXPECT_EQ(s.geometry(xid), (Geometry{120, 220, overlay.kind.width, overlay.kind.height, true}));
      const auto state = s.wm_state(xid);
      EXPECT_TRUE(contains(state, "_NET_WM_STATE_ABOVE"));
      EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
      EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_PAGER"));

      s.warp(700, 500);
      EXPECT_TRUE(eventually([&] { return s.geometry(xid).x == 720 && s.geometry(xid).y == 520; }));
      if (overlay.kind.takes_focus) {
        EXPECT_TRUE(takes_focus_as_the_pointer_moves(s, xid, 700, 500));
        EXPECT_GT(s.input_rectangles(xid), 0);
        // The task's own hook call finds no hook when the page had not run yet (a window built on
        // the spot under load); the loop's call after taking the focus back always finds it.
        const unsigned long main = s.xid("main");
        s.on_main([&] {
          platform::x11_force_foreground(main);
          return true;
        });
        ASSERT_TRUE(eventually([&] { return s.has_focus(main); }));
        s.warp(730, 530);
        EXPECT_TRUE(takes_focus_as_the_pointer_moves(s, xid, 730, 530));
        EXPECT_TRUE(eventually([&] { return s.count(label, "focus-hook") >= 1; }));
      } else {
        // Followed a few more times: the loop has run, and never asked for the focus.
        s.warp(710, 530);
        EXPECT_TRUE(eventually([&] { return s.geometry(xid).x == 730 && s.geometry(xid).y == 550; }));
        EXPECT_FALSE(s.has_focus(xid));
        EXPECT_EQ(s.count(label, "focus-hook"), 0u);
        EXPECT_EQ(s.input_rectangles(xid), 0);
      }
      EXPECT_EQ(s.call(overlay.hide).json, nullptr);
      EXPECT_TRUE(eventually([&] { return !s.exists(label); }));
    }
  });
}

// Opens `overlay` and returns its window once viewable.
unsigned long open_taken_spare(Scenario& s, const Overlay& overlay) {
  const std::string label(overlay.kind.label);
  s.call(overlay.show);
  unsigned long xid = 0;
  EXPECT_TRUE(eventually([&] { return (xid = s.xid(label)) && s.geometry(xid).viewable; }));
  return xid;
}

void close_shown(Scenario& s, const Overlay& overlay) {
  s.call(overlay.hide);
  EXPECT_TRUE(eventually([&] { return !s.exists(std::string(overlay.kind.label)); }));
}

TEST(OverlayWindows, HotkeyCardsShowASpareBuiltAheadWhichIsKeptAsTheNextOnceClosed) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    for (const Overlay& overlay : {overlays[0], overlays[2]}) {
      const std::string label(overlay.kind.label);
      SCOPED_TRACE(label);
      ASSERT_TRUE(eventually([&] { return s.has_spare(label); }));
      EXPECT_FALSE(s.exists(label));  // a spare answers no look-up of its label
      const unsigned long first = open_taken_spare(s, overlay);
      for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        // Opened again at once: its page starts over then, if it had not on its own.
        if (open > 0) {
          EXPECT_EQ(open_taken_spare(s, overlay), first);
        }
        const std::string shown = "shown after " + std::to_string(open) + " start overs";
        EXPECT_TRUE(eventually([&] { return s.count(label, shown) == 1; }));
        EXPECT_FALSE(s.has_spare(label));  // none beside the shown one
        close_shown(s, overlay);
        EXPECT_TRUE(s.has_spare(label));
        EXPECT_TRUE(eventually([&] { return !s.geometry(first).viewable; }));
      }
    }
  });
}

TEST(OverlayWindows, SpinnerAndPopupSparesAreBuiltOnceAHotkeyCardIsShownAndKeptAfterUse) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    const Overlay question_windows[] = {overlays[1], overlays[3]};
    ASSERT_TRUE(eventually([&] { return s.has_spare("input-textarea"); }));
    for (const Overlay& overlay : question_windows) EXPECT_FALSE(s.has_spare(std::string(overlay.kind.label)));
    for (const Overlay& card : {overlays[0], overlays[2]}) {
      SCOPED_TRACE(std::string(card.kind.label));
      open_taken_spare(s, card);
      for (const Overlay& overlay : question_windows) {
        const std::string label(overlay.kind.label);
        SCOPED_TRACE(label);
        EXPECT_TRUE(eventually([&] { return s.has_spare(label); }));
        open_taken_spare(s, overlay);
        close_shown(s, overlay);
        EXPECT_TRUE(s.has_spare(label));
      }
      close_shown(s, card);
    }
  });
}

TEST(OverlayWindows, ClickedAwayCardComesBackOnceThePointerMovesFarEnough) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    s.warp(300, 300);
    s.call(overlay::show_input_textarea);
    unsigned long card = 0;
    ASSERT_TRUE(eventually([&] { return (card = s.xid("input-textarea")) && s.has_focus(card); }));
    // The window task's focus step is over, and with it the loop's first check.
    ASSERT_TRUE(eventually([&] { return s.count("input-textarea", "focus-hook") == 1; }));
    std::this_thread::sleep_for(200ms);
    // Another client takes the focus: the card stays behind until the pointer moves.
    const unsigned long main = s.xid("main");
    s.on_main([&] {
      platform::x11_force_foreground(main);
      return true;
    });
    ASSERT_TRUE(eventually([&] { return s.has_focus(main); }));
    s.warp(306, 308);  // 10 px: no check yet
    ASSERT_TRUE(eventually([&] { return s.geometry(card).x == 326; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(s.has_focus(main));
    s.warp(310, 320);  // more than 10 px from the last check
    EXPECT_TRUE(takes_focus_as_the_pointer_moves(s, card, 310, 320));
    s.call(overlay::hide_input_textarea);
    EXPECT_TRUE(eventually([&] { return !s.exists("input-textarea"); }));
  });
}

// Commands of one label, each sent once the previous one has replied, as pages do.
struct Interleaving {
  const char* name;
  std::vector<char> steps;  // 's' show, 'h' hide, 'w' wait until the last show's window stands
  bool window_left;
};

const Interleaving interleavings[] = {
    {"show", {'s'}, true},
    {"show then hide before the build", {'s', 'h'}, false},
    {"hide of nothing then show", {'h', 's'}, true},
    {"show hide show", {'s', 'h', 's'}, true},
    {"show show", {'s', 's'}, true},
    {"show show hide", {'s', 's', 'h'}, false},
    {"hide while the next show waits for the old window", {'s', 'w', 's', 'h'}, false},
    {"replaced window", {'s', 'w', 's'}, true},
    {"hide hide show hide", {'h', 'h', 's', 'h'}, false},
};

TEST(OverlayWindows, ShowsAndHidesInAnyOrderLeaveExactlyTheWindowsThatShouldExist) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    s.warp(400, 400);
    for (const Overlay& overlay : {overlays[0], overlays[2], overlays[3]}) {
      const std::string label(overlay.kind.label);
      for (const Interleaving& interleaving : interleavings) {
        SCOPED_TRACE(label + ": " + interleaving.name);
        for (char step : interleaving.steps) {
          if (step == 's') s.call(overlay.show);
          if (step == 'h') s.call(overlay.hide);
          if (step == 'w') {
            ASSERT_TRUE(eventually([&] { return s.exists(label); }));
          }
        }
        // Every task has run its course by then on an idle machine (500 ms of polls, 150 ms, 250 ms
        // of focus tries), so a window or Escape held that should not be is seen; one that should be
        // is waited for, as a loaded machine may take longer.
        std::this_thread::sleep_for(1200ms);
        const auto left = [&](auto probe) { return interleaving.window_left ? eventually(probe) : !probe(); };
        EXPECT_TRUE(left([&] { return s.exists(label); }));
        if (overlay.kind.label == overlay::listening_popup.label) {
          EXPECT_TRUE(left([&] { return s.escape_held(); }));
        }
        s.call(overlay.hide);
        ASSERT_TRUE(eventually([&] { return !s.exists(label); }));
      }
    }
  });
}

TEST(OverlayWindows, ListeningCardThatGoesWithoutAHideReleasesEscape) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    s.call(overlay::show_listening_popup);
    ASSERT_TRUE(eventually([&] { return s.exists("listening-popup"); }));
    EXPECT_TRUE(s.escape_held());
    s.on_main([&] {
      s.app().window("listening-popup")->close();
      return true;
    });
    EXPECT_TRUE(eventually([&] { return !s.escape_held(); }));
  });
}

TEST(OverlayWindows, PopupIsAnnouncedWhenShownAndWhenHiddenAlsoWithoutAPopup) {
  WindowManager window_manager;
  run_overlay_scenario([](Scenario& s) {
    EXPECT_EQ(s.call(overlay::hide_response_popup).json, nullptr);
    EXPECT_TRUE(eventually([&] { return s.count("main", "heard response-popup-hidden") == 1; }));
    s.call(overlay::show_response_popup);
    EXPECT_TRUE(eventually([&] { return s.count("main", "heard response-popup-shown") == 1; }));
    ASSERT_TRUE(eventually([&] { return s.exists("response-popup"); }));
    s.call(overlay::hide_response_popup);
    EXPECT_TRUE(eventually([&] { return s.count("main", "heard response-popup-hidden") == 2; }));
    EXPECT_TRUE(eventually([&] { return !s.exists("response-popup"); }));
    // The listening card's hide releases Escape also when there is no card.
    EXPECT_EQ(s.call(overlay::hide_listening_popup).json, nullptr);
    EXPECT_FALSE(s.escape_held());
  });
}

}  // namespace
}  // namespace ovra::testing
