// The platform services with real windows, a real X server and, for window management, openbox.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <png.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "context/app_context.hpp"
#include "main_loop_wait.hpp"
#include "platform/x11_screen.hpp"
#include "shell/application.hpp"
#include "shell/services/screenshots_service.hpp"
#include "shell/services/window_service.hpp"
#include "shell/webkit_window.hpp"
#include "test_shell_context.hpp"

// Last: Xlib's macros and its `Window` would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace ovra::shell {
namespace {

namespace fs = std::filesystem;
using testing::when;

// unique_ptr skips its deleter for a null pointer, so a failed XOpenDisplay can be held and tested
// without XCloseDisplay ever seeing null.
struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// Pixels lie row by row from the top, three bytes each, with no padding between rows. In an image
// 960 wide, (120, 120) starts at byte (120 * 960 + 120) * 3 = 345960. `at` checks no bounds, so
// the caller keeps x and y inside the image.
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> at(int x, int y) const {
    const auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Reads in libpng's two steps: the first takes the header and fills in the size, the second
// decodes. Failure in either one gives nullopt.
std::optional<Png> read_png(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  // Set after the header is read, which puts the file's own format here, and before
  // PNG_IMAGE_SIZE, which counts the bytes by it. libpng then converts whatever the file holds to
  // plain RGB.
  image.format = PNG_FORMAT_RGB;
  Png png{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, the layout that `Png::at` counts on.
  if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) return std::nullopt;
  return png;
}

// A test application: pages report steps through "report"; `on_report` reacts to them.
struct Harness {
  // A multimap, so that a step reported twice shows up in `count`.
  std::multimap<std::string, Json> seen;
  std::function<void(Application&, const std::string&, const Json&)> on_report;
  // Not owned: the caller of `build` keeps the application. It stays null when the build fails, so
  // `run` is only for after a successful one.
  Application* app = nullptr;

  // The "report" command holds `this`, so the harness must stay in place for as long as the
  // application lives; the tests declare it first, so that it is destroyed last.
  Result<std::unique_ptr<Application>> build(std::string_view html, std::vector<std::unique_ptr<Service>> services) {
    AppBuilder builder;
    for (auto& service : services) builder.service(std::move(service));
    builder.commands().on("report", [this](AppHandle&, CommandCall& call) {
      const std::string step = call.args().value("step", "");
      seen.emplace(step, call.args()["value"]);
      call.responder.resolve(nullptr);
      if (on_report) on_report(*app, step, call.args()["value"]);
    });
    // A copy of its own, because the asset source is called while the application runs and must
    // not depend on what the caller's view points to.
    const std::string text(html);
    ShellContext context = testing::test_shell_context("test.ovra.platform", "page.html", [text](std::string_view) {
      return Result<Asset>(testing::test_page(text));
    });
    context.main_window.title = "platform";
    context.main_window.has_position = true;
    context.main_window.x = 400;
    context.main_window.y = 600;
    // These tests reach the services directly: every platform command is granted.
    context.access = [](const std::string&, const std::string&, const std::string&) {
      return std::optional<GrantedScopes>(GrantedScopes{});
    };
    auto built = builder.build(std::move(context));
    if (built) app = built->get();
    return built;
  }

  int run() { return testing::run_guarded(app); }

  // Null for a step that never came, so a comparison with the expected value fails instead of
  // throwing. For a repeated step use `seen.count`.
  Json one(const std::string& step) const {
    auto it = seen.find(step);
    return it == seen.end() ? Json() : it->second;
  }
};

// Each call is awaited, so the "draw" report is answered before the first capture is asked for.
// "missing" is reported only if the call for monitor 9 is rejected, and "done" comes last because
// the test exits on it.
constexpr std::string_view screenshot_page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
const report = (step, value) => ovra.core.invoke("report", { step, value });
const monitors = await ovra.core.invoke("plugin:screenshots|get_screenshotable_monitors");
await report("monitors", monitors);
await report("draw", true);
const paths = [];
for (const m of monitors) paths.push(await ovra.core.invoke("plugin:screenshots|get_monitor_screenshot", { id: m.id }));
await report("paths", paths);
try { await ovra.core.invoke("plugin:screenshots|get_monitor_screenshot", { id: 9 }); } catch (e) { await report("missing", e); }
await report("done", true);
</script></body></html>)";

// Two monitors on one wide Xvfb screen: "right" (primary) and "left", which takes over the
// screen's output so the automatic monitor goes away.
void split_screen(Display* display) {
  // The leading :: picks Xlib's window id type; inside this namespace a plain `Window` is the
  // shell's class.
  const ::Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, 0), height = DisplayHeight(display, 0);
  const auto add = [&](const char* name, int x, bool primary, bool take_output) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, take_output ? 1 : 0);
    monitor->name = XInternAtom(display, name, False);
    monitor->primary = primary;
    monitor->x = x;
    monitor->y = 0;
    // On a screen 1920 wide each monitor gets 960 columns: "left" has 0 to 959 and "right" starts
    // at 960.
    monitor->width = width / 2;
    monitor->height = height;
    monitor->mwidth = 200;
    monitor->mheight = 300;
    if (take_output) {
      XRRScreenResources* resources = XRRGetScreenResources(display, root);
      // The output id is copied into the monitor, so the resources can be freed at once. The
      // server must have at least one output.
      monitor->outputs[0] = resources->outputs[0];
      XRRFreeScreenResources(resources);
    }
    XRRSetMonitor(display, root, monitor);
    XRRFreeMonitors(monitor);
  };
  add("right", width / 2, true, false);
  add("left", 0, false, true);
  // Waits until the server has handled both requests. The application reads the monitors over
  // another connection and could otherwise still see the old layout.
  XSync(display, False);
}

// Deletes both named monitors, which gives the output back to the server's automatic monitor.
void join_screen(Display* display) {
  for (const char* name : {"right", "left"})
    XRRDeleteMonitor(display, DefaultRootWindow(display), XInternAtom(display, name, False));
  XSync(display, False);
}

int& x_error_count() {
  static int count = 0;
  return count;
}

// Paints a 40 by 40 square with its top left corner at x, y straight onto the root window. Windows
// on top clip it, so the place must be uncovered. The colour is used as a raw pixel value, which
// takes a 0xRRGGBB visual for granted. Nothing is flushed here: the caller syncs before anyone
// reads the pixels.
void fill(Display* display, unsigned long rgb, int x, int y) {
  GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
  XSetForeground(display, gc, rgb);
  XFillRectangle(display, DefaultRootWindow(display), gc, x, y, 40, 40);
  XFreeGC(display, gc);
}

TEST(PlatformServices, ScreenshotsOfEachMonitorWithThePrimaryFirst) {
  DisplayPtr display(XOpenDisplay(nullptr));
  ASSERT_TRUE(display);
  split_screen(display.get());
  const int half = DisplayWidth(display.get(), 0) / 2, height = DisplayHeight(display.get(), 0);

  const fs::path folder = fs::temp_directory_path() / "ovra-screens-test";
  // A picture left by an earlier run must not pass for a fresh capture.
  fs::remove_all(folder);
  Harness harness;
  harness.on_report = [&](Application& app, const std::string& step, const Json&) {
    if (step == "draw") {
      // Clear of the window at 400,600: red on the primary ("right") monitor, green on "left".
      fill(display.get(), 0xff0000, half + 100, 100);
      fill(display.get(), 0x00ff00, 100, 100);
      XSync(display.get(), False);
    }
    if (step == "done") app.exit(0);
  };
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<ScreenshotsService>([folder] { return std::optional<fs::path>(folder); }));
  auto app = harness.build(screenshot_page, std::move(services));
  ASSERT_TRUE(app.ok()) << app.error();
  EXPECT_EQ(harness.run(), 0);
  // Comes before the checks below, since a failed ASSERT returns from the test and would leave the
  // screen split for the tests after it.
  join_screen(display.get());

  const Json monitors = harness.one("monitors");
  ASSERT_EQ(monitors.size(), 2u) << monitors.dump();
  EXPECT_EQ(monitors[0], (Json{{"id", 0},
                               {"name", "right"},
                               {"x", half},
                               {"y", 0},
                               {"width", half},
                               {"height", height},
                               {"isPrimary", true}}));
  EXPECT_EQ(monitors[1]["name"], "left");
  EXPECT_EQ(monitors[1]["x"], 0);
  // The file name carries the monitor's id, so monitor-0.png is the primary one.
  EXPECT_EQ(harness.one("paths"), (Json{(folder / "monitor-0.png").string(), (folder / "monitor-1.png").string()}));
  EXPECT_EQ(harness.one("missing"), "monitor 9 not found");

  const auto right = read_png(folder / "monitor-0.png");
  const auto left = read_png(folder / "monitor-1.png");
  ASSERT_TRUE(right && left);
  EXPECT_EQ(right->width, half);
  EXPECT_EQ(right->height, height);
  EXPECT_EQ(left->width, half);
  // Pictures count from their own monitor's corner. The red square starts at half + 100 on the
  // screen, which is 100 here, and runs to 139, so (120, 120) lies in its middle. A capture of the
  // wrong half would show the other colour or none.
  EXPECT_EQ(right->at(120, 120), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(left->at(120, 120), (std::array<int, 3>{0, 255, 0}));
  fs::remove_all(folder);
}

// The X errors a capture raises on its own connection; Xlib's handler has no user data.
int x_errors_seen(Display*, XErrorEvent*) {
  x_error_count()++;
  return 0;
}

TEST(PlatformServices, AScreenAreaIsReadThroughSharedMemoryWithoutAnXError) {
  DisplayPtr display(XOpenDisplay(nullptr));
  ASSERT_TRUE(display);
  fill(display.get(), 0x3366cc, 200, 300);
  XSync(display.get(), False);
  // A shared-memory read the server refuses falls back to the slow XGetImage with the same
  // pixels: only the refusal's error tells the two apart.
  x_error_count() = 0;
  // Xlib has one error handler for the whole process, so this one also hears errors on the
  // connection that the capture opens for itself. The old handler goes back before the first
  // ASSERT can leave the test.
  const auto previous = XSetErrorHandler(&x_errors_seen);
  const auto image = platform::capture_area(190, 290, 60, 60);
  XSetErrorHandler(previous);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(x_error_count(), 0);
  ASSERT_EQ(image->width, 60);
  ASSERT_EQ(image->height, 60);
  // The area starts 10 pixels before the square on both axes, so (20, 20) in the picture is (210,
  // 310) on the screen, 10 pixels inside the square. Its first byte is (20 * 60 + 20) * 3 = 3660.
  const auto* inside = &image->pixels[(20u * 60 + 20) * 3];
  EXPECT_EQ((std::array<int, 3>{inside[0], inside[1], inside[2]}), (std::array<int, 3>{0x33, 0x66, 0xcc}));
}

// A title bar to drag by, and the window commands on a page's own window.
constexpr std::string_view window_page = R"(<!doctype html><html><body style="margin:0">
<header class="titlebar-drag" style="height:60px;background:#333">
  <button id="close" class="titlebar-no-drag">x</button></header>
<script type="module">
const ovra = window.__OVRA__;
const report = (step, value) => ovra.core.invoke("report", { step, value });
const win = ovra.window.getCurrentWindow();
window.addEventListener("mousedown", (e) => report("pressed", e.button));
window.commands = {
  minimize: async () => { await win.minimize(); await report("minimized", true); },
  close: async () => { await report("closing", await win.title()); await win.close(); },
};
await report("ready", { title: await win.title(), focused: await win.isFocused(), scale: await win.scaleFactor() });
</script></body></html>)";

// A window manager that follows the EWMH standard sets this property on the root window. While it
// is absent the count stays 0, so this can be polled during the start.
bool has_window_manager(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                     &after, &data);
  if (data) XFree(data);
  return count > 0;
}

// Probes by trying to take the pointer: AlreadyGrabbed means another client has it. A grab that
// succeeds is given back at once, and the sync makes sure the server has seen that before the next
// probe or a real grab.
bool pointer_grabbed_elsewhere(Display* display) {
  const int grabbed = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, None,
                                   None, CurrentTime);
  if (grabbed == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XSync(display, False);
  return grabbed == AlreadyGrabbed;
}

// Translates the window's own corner to root coordinates. A window manager puts the window inside
// a frame, so its plain x and y would be relative to that frame and not move with a drag.
std::pair<int, int> origin_of(Display* display, unsigned long window) {
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y};
}

// Waits for xdotool to finish. ASSERT needs a void function, and a failure returns only from this
// helper: the caller goes on.
void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

// Runs as a chain driven by the page's reports: "ready" presses the title bar, "pressed" moves the
// pointer, "minimized" closes the window and "closing" ends the run. Between reports, `when` waits
// for the effect to show in X or GDK before the next step is sent.
TEST(PlatformServices, DragMinimizeAndCloseUnderAWindowManager) {
  DisplayPtr display(XOpenDisplay(nullptr));
  ASSERT_TRUE(display);
  GPid openbox = 0;
  char* argv[] = {const_cast<char*>("openbox"), nullptr};
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &openbox, nullptr));
  // Up to 3000 waits of 10 ms, about 30 seconds. The window manager has to be up before the
  // application is built, so that it frames the window from the start.
  for (int i = 0; i < 3000 && !has_window_manager(display.get()); ++i) g_usleep(10000);
  ASSERT_TRUE(has_window_manager(display.get()));

  Harness harness;
  std::pair<int, int> before{}, after{};
  harness.on_report = [&](Application& app, const std::string& step, const Json&) {
    Window* window = app.window("main");
    if (step == "ready") {
      // Wait until the window manager has framed and placed the window, then press the title bar.
      when([&, window] { return window->native_id() && origin_of(display.get(), window->native_id()).second > 0; },
           [&, window] {
             before = origin_of(display.get(), window->native_id());
             // Half of the window's 300 pixel width and of the header's 60 pixel height: on the
             // drag area, away from the close button at its left.
             xdotool("mousemove " + std::to_string(before.first + 150) + " " + std::to_string(before.second + 30) +
                     " mousedown 1");
           });
    } else if (step == "pressed") {
      // The drag script's call makes the window manager take the pointer: then move it.
      when([&] { return pointer_grabbed_elsewhere(display.get()); },
           [&, window] {
             xdotool("mousemove_relative -- 120 90");
             // The button is released only once the window has moved; an earlier release could end
             // the drag before any movement.
             when([&, window] { return origin_of(display.get(), window->native_id()) != before; },
                  [&, window] {
                    xdotool("mouseup 1");
                    after = origin_of(display.get(), window->native_id());
                    window->eval("window.commands.minimize()");
                  });
           });
    } else if (step == "minimized") {
      auto* gtk = gtk_widget_get_window(GTK_WIDGET(dynamic_cast<WebKitWindow*>(window)->gtk_window()));
      when([gtk] { return (gdk_window_get_state(gtk) & GDK_WINDOW_STATE_ICONIFIED) != 0; },
           [window] { window->eval("window.commands.close()"); });
    } else if (step == "closing") {
      // Looks the window up by label each time, since the `window` pointer is no longer good once
      // the window is closed.
      when([&app] { return app.window("main") == nullptr; }, [&app] { app.exit(0); });
    }
  };
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(make_window_service());
  auto app = harness.build(window_page, std::move(services));
  ASSERT_TRUE(app.ok()) << app.error();
  EXPECT_EQ(harness.run(), 0);
  kill(openbox, SIGTERM);
  g_spawn_close_pid(openbox);

  EXPECT_EQ(harness.one("ready")["title"], "platform");
  EXPECT_EQ(harness.one("ready")["scale"], 1.0);
  // Only the type is checked: whether the window has focus at that moment is up to the window
  // manager.
  EXPECT_TRUE(harness.one("ready")["focused"].is_boolean());
  EXPECT_EQ(harness.seen.count("pressed"), 1u);
  EXPECT_NE(after, before) << "the window did not move";
  // Only the direction is checked, not the full 120 and 90 pixels, because `after` is read as soon
  // as any movement shows.
  EXPECT_GT(after.first, before.first);
  EXPECT_GT(after.second, before.second);
  EXPECT_EQ(harness.seen.count("minimized"), 1u);
  EXPECT_EQ(harness.one("closing"), "platform");
}

}  // namespace
}  // namespace ovra::shell
