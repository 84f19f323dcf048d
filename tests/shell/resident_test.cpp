// The desktop resident under a real X server: the Ask hotkey and Escape as key grabs, a grab
// held by another client, and the tray icon in a real system tray.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/setup.hpp"
#include "ask/ask_hotkey.hpp"
#include "context/app_context.hpp"
#include "desktop/autostart_service.hpp"
#include "overlay/escape_shortcut.hpp"
#include "settings/config_store.hpp"
#include "shell/application.hpp"
#include "shell/services/global_shortcut_service.hpp"
#include "test_shell_context.hpp"

// Last: its macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace ovra {
namespace {

using shell::AppHandle;

constexpr std::string_view listening_page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
await ovra.event.listen("ask-hotkey-triggered", (e) => ovra.core.invoke("report", { step: "ask", value: e.payload }));
await ovra.event.listen("listening-cancel", (e) => ovra.core.invoke("report", { step: "cancel", value: e.payload }));
await ovra.core.invoke("report", { step: "listening", value: true });
</script></body></html>)";

void run_command(const std::string& command) {
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), &error)) << (error ? error->message : "");
}

// An application as the start-up builds it, with one test page as "main"; `on_report` sees
// each report of the page.
struct Resident {
  using OnReport = std::function<void(AppHandle&, const std::string& step, const Json& value)>;

  int run(OnReport on_report) {
    shell::AppBuilder builder;
    desktop::install_autostart(builder, std::string(context::product_name));
    shell::install_global_shortcuts(builder);
    app::manage_tray_autostart_state(builder);
    builder.setup(app::setup_app);
    builder.commands().on("report", [on_report](AppHandle& app, shell::CommandCall& call) {
      call.responder.resolve(nullptr);
      on_report(app, call.args().value("step", ""), call.args()["value"]);
    });
    shell::ShellContext context = testing::test_shell_context("test.ovra.resident", "main.html", [](std::string_view) {
      return Result<shell::Asset>(testing::test_page(listening_page));
    });
    auto app = builder.build(std::move(context));
    EXPECT_TRUE(app.ok()) << app.error();
    if (!app) return -1;
    // A safety net for a hung test, not a measurement.
    g_timeout_add_seconds(
        60,
        [](gpointer) {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    return (*app)->run();
  }
};

void save_hotkey(const std::string& hotkey) {
  settings::Config config;
  config.hotkey = hotkey;
  ASSERT_TRUE(settings::save_config(config).ok());
}

// Another X client holding a key grab for as long as it lives.
class ForeignGrab {
 public:
  ForeignGrab(KeySym keysym, unsigned modifiers) : display_(XOpenDisplay(nullptr)) {
    keycode_ = XKeysymToKeycode(display_, keysym);
    modifiers_ = modifiers;
    XGrabKey(display_, keycode_, modifiers_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
  }
  ~ForeignGrab() {
    XUngrabKey(display_, keycode_, modifiers_, DefaultRootWindow(display_));
    XCloseDisplay(display_);
  }

 private:
  Display* display_;
  int keycode_;
  unsigned modifiers_;
};

TEST(Resident, AskHotkeyEscapeAndATakenGrab) {
  save_hotkey("Ctrl+Alt+K");
  std::map<std::string, int> heard;
  std::string taken_error;
  Resident resident;
  const int code = resident.run([&](AppHandle& app, const std::string& step, const Json& value) {
    if (step != "listening") {
      EXPECT_TRUE(value.is_null()) << step;
    }
    const int count = ++heard[step];
    if (step == "listening") {
      run_command("xdotool key ctrl+alt+k");
    } else if (step == "ask" && count == 1) {
      run_command("xdotool key Num_Lock key ctrl+alt+k");  // NumLock on
    } else if (step == "ask" && count == 2) {
      run_command("xdotool key Caps_Lock key ctrl+alt+k");  // and CapsLock
    } else if (step == "ask" && count == 3) {
      // Held long enough for the server's auto-repeat, then a marker press.
      ASSERT_TRUE(overlay::register_escape_shortcut(app).ok());
      run_command("xdotool key Num_Lock key Caps_Lock keydown ctrl+alt+k sleep 1.5 keyup ctrl+alt+k key Escape");
    } else if (step == "cancel") {
      overlay::release_escape_shortcut(app);
      ForeignGrab grab(XK_j, ControlMask | Mod1Mask);
      auto taken = ask::register_ask_hotkey(app, "Ctrl+Alt+J");
      taken_error = taken.ok() ? "<registered>" : taken.error();
      app.exit(0);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(heard["ask"], 4);  // the held press counted once
  EXPECT_EQ(heard["cancel"], 1);
  EXPECT_EQ(taken_error,
            "Failed to register Ask hotkey: FailedToRegister(\"Ctrl+Alt+J is taken by another application\")");
}

// Asks the window to close, as a window manager does.
void request_close(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

bool tray_present() {
  Display* display = XOpenDisplay(nullptr);
  const bool owned = XGetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False)) != None;
  XCloseDisplay(display);
  return owned;
}

struct Poll {
  std::function<bool()> step;  // true: done
};

TEST(Resident, ClosingHidesMainAndALeftClickOnTheTrayIconBringsItBack) {
  GPid tray_pid = 0;
  gchar* argv[] = {const_cast<gchar*>("trayer"),  const_cast<gchar*>("--edge"),
                   const_cast<gchar*>("top"),     const_cast<gchar*>("--align"),
                   const_cast<gchar*>("right"),   const_cast<gchar*>("--widthtype"),
                   const_cast<gchar*>("request"), const_cast<gchar*>("--height"),
                   const_cast<gchar*>("24"),      nullptr};
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &tray_pid, nullptr));
  for (int tries = 0; !tray_present() && tries < 600; ++tries) g_usleep(50'000);
  ASSERT_TRUE(tray_present());

  bool hidden = false, shown_again = false;
  Poll poll;
  Resident resident;
  const int code = resident.run([&](AppHandle& app, const std::string& step, const Json&) {
    if (step != "listening") return;
    shell::Window* main = app.window("main");
    request_close(main->native_id());
    // Wait for the close to hide "main", then click the icon until it embeds and "main" shows.
    // The poll outlives this report: it owns its click count.
    poll.step = [&app, &hidden, &shown_again, clicks = 0]() mutable {
      shell::Window* main = app.window("main");
      if (!main) return true;
      if (!hidden) {
        hidden = !main->is_visible();
        return false;
      }
      if (main->is_visible()) {
        shown_again = true;
        app.exit(0);
        return true;
      }
      if (++clicks % 10 == 1) {
        run_command(
            "sh -c 'w=$(xdotool search --name \"^panel$\" | head -n1); "
            "xdotool mousemove --window \"$w\" 12 12 click 1'");
      }
      return clicks > 400;
    };
    g_timeout_add(
        50, [](gpointer data) { return static_cast<Poll*>(data)->step() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE; },
        &poll);
  });
  kill(tray_pid, SIGTERM);
  g_spawn_close_pid(tray_pid);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shown_again);
}

}  // namespace
}  // namespace ovra
