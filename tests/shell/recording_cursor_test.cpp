// The recording cursors as the X server shows them (XFixes' current cursor image), and the
// pointer position command, on the test's own X server.
#include <gtest/gtest.h>
#include <unistd.h>
// Xlib after gtest: its macros (None, Bool) would break gtest's own names.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../unit/fake_app.hpp"
#include "overlay/cursor_commands.hpp"
#include "overlay/recording_cursors.hpp"

namespace ovra::overlay {
namespace {

const std::filesystem::path source_root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
constexpr unsigned long recording_red = 0xffe22626;

struct Shown {
  int width = 0, height = 0, hot_x = 0, hot_y = 0;
  unsigned long centre = 0;  // the pixel at (12, 12)
};

// A window under the pointer with an arrow and a hand cursor that carry theme names, as
// toolkits' cursors do; both exist before any change, as the desktop's cursors do.
class CursorWindow {
 public:
  CursorWindow() : display_(XOpenDisplay(nullptr)) {
    int major = 0, minor = 0;
    XFixesQueryVersion(display_, &major, &minor);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 300, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 100, 100);
    arrow_ = named("left_ptr", XC_left_ptr);
    hand_ = named("hand2", XC_hand2);
    use_arrow();
  }
  ~CursorWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  // How many connections the root window lists as holding replacement cursors.
  unsigned long holders() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_OVRA_CURSOR_HOLDERS", False), 0,
                       64, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return count;
  }

  void use_arrow() { use(arrow_); }
  void use_hand() { use(hand_); }

  Shown shown() {
    Shown shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display_)) {
      shown = {image->width, image->height, image->xhot, image->yhot,
               image->width > 12 && image->height > 12 ? image->pixels[12 * image->width + 12] & 0xffffffff : 0};
      XFree(image);
    }
    return shown;
  }

 private:
  Cursor named(const char* name, unsigned glyph) {
    const Cursor cursor = XCreateFontCursor(display_, glyph);
    XFixesSetCursorName(display_, cursor, name);
    return cursor;
  }
  void use(Cursor cursor) {
    XDefineCursor(display_, window_, cursor);
    XSync(display_, False);
  }

  Display* display_;
  Window window_ = 0;
  Cursor arrow_ = 0, hand_ = 0;
};

TEST(RecordingCursors, ReplaceTheArrowAndTheHandEverywhereAndComeBackOnRestore) {
  CursorWindow window;
  EXPECT_NE(window.shown().centre, recording_red);

  ASSERT_TRUE(set_recording_cursors(source_root).ok());
  const Shown arrow = window.shown();
  EXPECT_EQ(arrow.width, 32);
  EXPECT_EQ(arrow.height, 32);
  EXPECT_EQ(std::pair(arrow.hot_x, arrow.hot_y), std::pair(1, 1));
  EXPECT_EQ(arrow.centre, recording_red);
  window.use_hand();
  const Shown hand = window.shown();
  EXPECT_EQ(std::pair(hand.hot_x, hand.hot_y), std::pair(12, 1));
  EXPECT_EQ(hand.centre, recording_red);

  EXPECT_EQ(window.holders(), 2u);  // the arrow's connection and the hand's
  ASSERT_TRUE(restore_system_cursors().ok());
  EXPECT_NE(window.shown().centre, recording_red);
  EXPECT_EQ(window.holders(), 1u);  // the restore freed both
  window.use_arrow();
  EXPECT_NE(window.shown().centre, recording_red);
  // Restoring without a change before is fine too.
  EXPECT_TRUE(restore_system_cursors().ok());
}

TEST(RecordingCursors, MissingHandFileLeavesTheArrowReplaced) {
  const auto exe = std::filesystem::temp_directory_path() / ("ovra-hand-" + std::to_string(::getpid()));
  std::filesystem::create_directories(exe / "icons");
  std::filesystem::copy_file(source_root / "icons" / "recording-cursor.cur", exe / "icons" / "recording-cursor.cur");
  CursorWindow window;
  auto set = set_recording_cursors(exe);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "Hand cursor file not found at: " + debug_path(exe / "icons" / "recording-hand.cur"));
  EXPECT_EQ(window.shown().centre, recording_red);
  EXPECT_TRUE(restore_system_cursors().ok());
  std::filesystem::remove_all(exe);
}

TEST(PointerPosition, AnswersTheCompactObject) {
  // The connection stays open until the reply: a warp may be dropped when its client leaves at once.
  Display* display = XOpenDisplay(nullptr);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 123, 456);
  XSync(display, False);
  testing::FakeApp app;
  std::optional<shell::ReplyValue> reply;
  shell::CommandCall call;
  call.responder = shell::Responder([&reply](shell::ReplyValue value) { reply = std::move(value); });
  get_cursor_position(app, call);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(reply->kind, shell::ReplyValue::Kind::json) << reply->error;
  EXPECT_EQ(reply->json.dump(), R"({"x":123,"y":456})");
  XCloseDisplay(display);
}

}  // namespace
}  // namespace ovra::overlay
