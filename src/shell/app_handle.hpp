// What commands, services and handlers may ask of the running application.
// Implemented by the GTK shell; tests implement it with a fake.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/command.hpp"
#include "shell/state_map.hpp"

namespace ovra::shell {

struct WindowOptions {
  std::string label;
  std::string url;  // app page, e.g. "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  int x = 0;  // physical screen pixels; used when has_position
  int y = 0;
  bool has_position = false;
  bool transparent = false;
  bool decorations = true;
  bool shadow = true;
  bool resizable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focus = true;           // take the keyboard focus when shown
  bool click_through = false;  // pointer input passes through to the windows below
  bool visible = true;
  // A spare that, once closed, is hidden and becomes its label's spare again, its page told to
  // start over, unless the label has a spare already: a card opened all day costs the shared web
  // process no new page per opening.
  bool reused = false;
};

// A window built by the shell, addressed by its label. Main thread only.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;  // present and take the keyboard focus
  virtual void unminimize() = 0;
  virtual void minimize() = 0;
  virtual void close() = 0;             // destroys the window, or keeps it as a spare; the label becomes free
  virtual void move(int x, int y) = 0;  // physical screen pixels, top-left corner
  // Before show: the desktop's token of the user action that opens the window, so that the
  // desktop hands it the focus (X11 _NET_STARTUP_ID).
  virtual void set_startup_id(const std::string& token) = 0;
  virtual bool is_visible() const = 0;
  virtual bool has_focus() const = 0;
  virtual unsigned long native_id() const = 0;  // the X11 window id, 0 before realisation
  virtual void eval(const std::string& script) = 0;
  // A close request from the user (window manager); return true to keep the window.
  virtual void on_close_request(std::function<bool()> handler) = 0;
  // Runs once the X server shows the window (mapped and viewable); at once when it already is.
  virtual void when_mapped(std::function<void()> job) = 0;
  // Runs once the window's page first calls the host, its scripts running; at once when it has.
  virtual void when_page_calls(std::function<void()> job) = 0;
  // Runs as the window is closed (destroyed, or kept as a spare), while its label is still taken.
  virtual void when_destroyed(std::function<void()> job) = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Ordered queue onto the main thread; callable from any thread.
  virtual void run_on_main(std::function<void()> job) = 0;
  // Runs on the worker pool; blocking waits are allowed there.
  virtual void spawn(std::function<void()> job) = 0;
  virtual bool on_main_thread() const = 0;

  // Delivers an event to every window listening for it now; any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;

  // Main thread only. Null when no window carries the label.
  virtual Window* window(std::string_view label) = 0;
  // Main thread only. Refused while a window with the same label exists.
  virtual Result<Window*> create_window(const WindowOptions& options) = 0;

  // Main thread only. A window built ahead of its use, once the pages rest from host calls (or when
  // it is adopted first): hidden, with its page loaded but held until the spare is adopted for a
  // show. Until then no look-up finds it, no event reaches it and its page's calls are refused.
  // Refused while the label has a spare already.
  virtual Result<void> build_spare(const WindowOptions& options) = 0;
  virtual bool has_spare(std::string_view label) const = 0;
  // Main thread only. The label's spare becomes the window of its label, to be shown, and its
  // page is told so; null when there is no spare or a window carries the label.
  virtual Window* adopt_spare(std::string_view label) = 0;

  // Ends the event loop, then the process, with the code.
  virtual void exit(int code) = 0;

  // The managed state registered before the application was built.
  virtual StateMap& managed() = 0;
};

}  // namespace ovra::shell
