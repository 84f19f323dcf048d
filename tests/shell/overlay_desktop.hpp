// Real overlay windows for shell tests and the overlay benchmark: openbox on the test's X server,
// an application whose overlay pages are tiny test pages, and a scenario that drives it from a
// worker thread as pages would (command bodies run on the worker pool, one reply at a time).
#pragma once

#include "test_shell_context.hpp"

// gtest before Xlib, whose macros (None, Bool) would break gtest's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "context/app_context.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/spares.hpp"
#include "platform/hotkey_text.hpp"
#include "platform/x11_focus.hpp"
#include "shell/application.hpp"
#include "shell/services/global_shortcut_service.hpp"

namespace ovra::testing {

using namespace std::chrono_literals;

// Each overlay page reports when it has drawn its first frame, when its focus hook runs, and at each
// show how often it had started over by then (a hidden page's calls are refused, so it counts).
constexpr std::string_view overlay_page = R"(<!doctype html><html><body style="margin:0">
<div style="width:100%;height:100%;background:#3050e0"></div><script type="module">
const ovra = window.__OVRA__;
const internals = window.__OVRA_INTERNALS__;
const report = (step) => ovra.core.invoke("report", { step });
window.__requestFocus = () => report("focus-hook");
requestAnimationFrame(() => requestAnimationFrame(() => report("rendered")));
let startedOver = 0;
const eachShow = () => void internals.whenShown().then(() => report(`shown after ${startedOver} start overs`));
internals.onStartOver(() => {
  startedOver += 1;
  eachShow();
});
eachShow();
</script></body></html>)";

// The loading page defines no focus hook; it would report if one ran anyway.
constexpr std::string_view spinner_page = R"(<!doctype html><html><body style="margin:0">
<div style="width:40px;height:40px;background:#e03030"></div><script type="module">
const ovra = window.__OVRA__;
Object.defineProperty(window, "__requestFocus", { get() { ovra.core.invoke("report", { step: "focus-hook" }); } });
requestAnimationFrame(() => requestAnimationFrame(() => ovra.core.invoke("report", { step: "rendered" })));
</script></body></html>)";

// The main page reports the overlay events it hears.
constexpr std::string_view main_page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
for (const name of ["response-popup-shown", "response-popup-hidden"]) {
  await ovra.event.listen(name, () => ovra.core.invoke("report", { step: "heard " + name }));
}
await ovra.core.invoke("report", { step: "listening" });
</script></body></html>)";

// openbox for the length of a test, started only once it manages windows.
class WindowManager {
 public:
  WindowManager() {
    ready_ = std::filesystem::temp_directory_path() / ("ovra-openbox-" + std::to_string(getpid()));
    std::filesystem::remove(ready_);
    const std::string startup = "touch " + ready_.string();
    const char* argv[] = {"openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid_, &error)) {
      ADD_FAILURE() << "openbox: " << error->message;
      g_error_free(error);
      return;
    }
    for (int i = 0; i < 1200 && !std::filesystem::exists(ready_); ++i) std::this_thread::sleep_for(25ms);
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(ready_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  std::filesystem::path ready_;
  GPid pid_ = 0;
};

struct TestDisplayClose {
  void operator()(Display* display) const {
    if (display) XCloseDisplay(display);
  }
};
using TestDisplay = std::unique_ptr<Display, TestDisplayClose>;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  bool operator==(const Geometry&) const = default;
};

// Polls until the predicate holds; false after the limit (a generous one: tests assert the end
// state, never the time it took).
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// What a scenario running on a worker thread can do with the application and the X server.
class Scenario {
 public:
  using Body = void (*)(shell::AppHandle&, shell::CommandCall&);

  explicit Scenario(shell::AppHandle& app) : app_(app), display_(XOpenDisplay(nullptr)) {}

  shell::AppHandle& app() { return app_; }
  Display* display() { return display_.get(); }

  // Calls a command body on the worker pool, as its async declaration has it, and waits for its reply.
  shell::ReplyValue call(Body body, const std::string& name = "command") {
    auto reply = std::make_shared<std::promise<shell::ReplyValue>>();
    auto answer = reply->get_future();
    shell::CommandCall call;
    call.name = name;
    call.window_label = "main";
    call.payload = Json::object();
    call.responder = shell::Responder([reply](shell::ReplyValue value) { reply->set_value(std::move(value)); });
    app_.spawn([this, body, call]() mutable { body(app_, call); });
    return answer.get();
  }

  // Runs `job` on the main thread and waits for its answer: the scenario's thread only.
  template <class Job>
  auto on_main(Job job) {
    auto promise = std::make_shared<std::promise<std::invoke_result_t<Job&>>>();
    auto answer = promise->get_future();
    app_.run_on_main([promise, job = std::move(job)]() mutable { promise->set_value(job()); });
    return answer.get();
  }

  unsigned long xid(std::string_view label) {
    return on_main([this, label] {
      shell::Window* window = app_.window(label);
      return window ? window->native_id() : 0ul;
    });
  }
  bool exists(std::string_view label) { return xid(label) != 0; }
  bool has_spare(std::string_view label) {
    return on_main([this, label] { return app_.has_spare(label); });
  }

  Geometry geometry(unsigned long window) {
    Geometry geometry;
    XWindowAttributes attributes{};
    if (!window || !XGetWindowAttributes(display(), window, &attributes)) return geometry;
    Window child = 0;
    XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &geometry.x, &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    geometry.viewable = attributes.map_state == IsViewable;
    return geometry;
  }

  void warp(int x, int y) {
    XWarpPointer(display(), None, DefaultRootWindow(display()), 0, 0, 0, 0, x, y);
    XSync(display(), False);
  }

  // Whether the keyboard focus is on the top-level or one of its children.
  bool has_focus(unsigned long window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    for (int depth = 0; depth < 8 && focus != window && focus > PointerRoot; ++depth) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display(), focus, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      focus = parent;
    }
    return window && focus == window;
  }

  // The atoms of the window's _NET_WM_STATE, by name.
  std::vector<std::string> wm_state(unsigned long window) {
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display(), atoms[i]);
        names.emplace_back(name);
        XFree(name);
      }
      XFree(data);
    }
    return names;
  }

  // Rectangles of the window's input shape (none: every click passes through).
  int input_rectangles(unsigned long window) {
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display(), window, ShapeInput, &count, &ordering);
    if (rectangles) XFree(rectangles);
    return count;
  }

  bool escape_held() {
    return on_main([this] {
      auto escape = platform::parse_hotkey("Escape");
      platform::GlobalShortcuts* shortcuts = shell::global_shortcuts(app_);
      return escape && shortcuts && shortcuts->is_registered(*escape);
    });
  }

  // Pages' reports, as (window label, step).
  std::vector<std::pair<std::string, std::string>> reports() {
    std::lock_guard lock(*reports_mutex_);
    return *reports_;
  }
  std::size_t count(const std::string& label, const std::string& step) {
    std::size_t n = 0;
    for (const auto& [window, seen] : reports()) n += window == label && seen == step;
    return n;
  }
  void clear_reports() {
    std::lock_guard lock(*reports_mutex_);
    reports_->clear();
  }

  std::mutex* reports_mutex_ = nullptr;
  std::vector<std::pair<std::string, std::string>>* reports_ = nullptr;

 private:
  shell::AppHandle& app_;
  TestDisplay display_;
};

// Builds the application with the overlay state and the X11 shortcuts, runs `scenario` on a
// worker once the main window stands, and returns when the scenario has finished.
inline void run_overlay_scenario(const std::function<void(Scenario&)>& scenario) {
  std::mutex reports_mutex;
  std::vector<std::pair<std::string, std::string>> reports;
  shell::AppBuilder builder;
  builder.manage(overlay::overlay_state_name, std::make_shared<overlay::OverlayState>());
  shell::install_global_shortcuts(builder);
  builder.commands().on("report", [&](shell::AppHandle&, shell::CommandCall& call) {
    std::lock_guard lock(reports_mutex);
    reports.emplace_back(call.window_label, call.args().value("step", ""));
    call.responder.resolve(nullptr);
  });
  builder.setup([&](shell::AppHandle& app) -> Result<void> {
    overlay::keep_spares(app);
    app.spawn([&app, &scenario, &reports, &reports_mutex] {
      {
        Scenario running(app);
        running.reports_ = &reports;
        running.reports_mutex_ = &reports_mutex;
        if (eventually([&] { return running.count("main", "listening") == 1; })) {
          scenario(running);
        } else {
          ADD_FAILURE() << "the main page never started";
        }
        // No follow loop may outlive this application: close what is left and let their
        // timers see it before the main loop ends.
        running.on_main([&app] {
          for (const char* label : {"input-textarea", "response-popup", "listening-popup", "loading-spinner"}) {
            if (shell::Window* window = app.window(label)) window->close();
          }
          return true;
        });
        std::this_thread::sleep_for(200ms);
      }
      app.exit(0);
    });
    return {};
  });

  shell::ShellContext context = test_shell_context("test.ovra.overlay", "main.html", [](std::string_view path) {
    const std::string_view html = path == "/main.html"      ? main_page
                                  : path == "/loading.html" ? spinner_page
                                                            : overlay_page;
    return Result<shell::Asset>(test_page(html));
  });

  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok()) << app.error();
  EXPECT_EQ((*app)->run(), 0);
}

}  // namespace ovra::testing
