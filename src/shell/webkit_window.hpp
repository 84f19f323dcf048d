// A GTK top-level window holding one web view of the shared web process.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/held_keys.hpp"
#include "shell/main_thread.hpp"
#include "shell/signal_connection.hpp"

namespace ovra::shell {

struct WebViewSetup {
  WebKitWebView* related_view = nullptr;  // shares its web process; null for the first view
  WebKitWebContext* context = nullptr;
  WebKitSettings* settings = nullptr;
  WebKitWebsitePolicies* policies = nullptr;
  std::string bootstrap_script;  // this window's own first page script
  const std::vector<std::string>* page_scripts = nullptr;
  std::string page_uri;
  bool spare = false;  // the page waits until it is told that its window is taken for a show
  bool trace_frame_renewals = false;
};

class WebKitWindow final : public Window {
 public:
  struct Hooks {
    // The window is closed for the application (hidden, its label free); its GTK window may still
    // stand while its page is let go.
    std::function<void(WebKitWindow& window)> closed;
    // A reused window is closed: true when it has been made its label's spare again, its page to
    // start over.
    std::function<bool(WebKitWindow& window)> kept;
    // The GTK window is gone: the object may be freed.
    std::function<void(WebKitWindow& window)> destroyed;
    std::function<void(WebKitWindow& window)> page_committed;
    // Its page's web process ended without being asked to; `why` says how.
    std::function<void(WebKitWindow& window, std::string_view why)> web_process_ended;
  };

  WebKitWindow(const WindowOptions& options, const WebViewSetup& setup, Hooks hooks);
  ~WebKitWindow() override;
  WebKitWindow(const WebKitWindow&) = delete;
  WebKitWindow& operator=(const WebKitWindow&) = delete;

  const std::string& label() const override { return label_; }
  const WindowOptions& options() const { return options_; }
  void show() override;
  void hide() override;
  void focus() override;
  void unminimize() override;
  void minimize() override;
  void close() override;
  void move(int x, int y) override;
  void set_startup_id(const std::string& token) override;
  bool is_visible() const override;
  bool has_focus() const override;
  unsigned long native_id() const override;
  void eval(const std::string& script) override;
  // Hands the page one event message (JSON text) for window.__OVRA_INTERNALS__.dispatch.
  void push(const std::string& message);
  void on_close_request(std::function<bool()> handler) override;
  void when_mapped(std::function<void()> job) override;
  void when_page_calls(std::function<void()> job) override;
  // The bridge's note of each call from this window's page.
  void page_called();
  void when_destroyed(std::function<void()> job) override;
  // A spare taken for a show: its page is told now, or once it is parsed. Told before the window
  // is placed and mapped, the page's reveal runs while the window manager maps the window.
  void taken_for_show();
  // A kept window's page starts over from nothing shown, if it has not since it was kept. Its next
  // show does it first otherwise.
  void start_over();
  // Loads the page again (in a new web process when its own has ended); when_page_calls then
  // waits for the new page's first call.
  void reload();

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, WebKitWindow* self);
  static void on_destroy(GtkWidget*, WebKitWindow* self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, WebKitWindow*);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, WebKitWindow*);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, WebKitWindow* self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, WebKitWindow* self);
  static void on_page_parsed(WebKitUserContentManager*, WebKitJavascriptResult*, WebKitWindow* self);
  static gboolean on_map_event(GtkWidget*, GdkEvent*, WebKitWindow* self);
  static gboolean on_key_press(WebKitWebView*, GdkEventKey* press, WebKitWindow* self);
  static gboolean on_key_release(WebKitWebView*, GdkEventKey* release, WebKitWindow* self);
  static gboolean on_teardown_due(gpointer self);
  static void on_shown_frame_painted(WebKitUserContentManager*, WebKitJavascriptResult*, WebKitWindow* self);
  static gboolean on_view_draw(WebKitWebView*, cairo_t*, WebKitWindow* self);
  // A kept view's drawing waits until its page has painted its next show.
  void hold_drawing();
  void release_drawing();
  void reveal_view();
  void tell_page_shown();
  void announce_closed();
  // A reused window kept as its label's spare, hidden already: what the host holds of its show goes
  // now; its page starts over later (start_over), as that work would hold up the pages' next steps.
  void keep_for_next_show();
  void tear_down_soon();

  std::string label_;
  WindowOptions options_;
  GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  GObjectPtr<WebKitUserContentManager> content_;
  std::function<bool()> close_request_;
  std::vector<std::function<void()>> mapped_jobs_;
  std::vector<std::function<void()>> first_call_jobs_;
  bool page_has_called_ = false;
  std::vector<std::function<void()>> destroyed_jobs_;
  Hooks hooks_;
  bool destroyed_ = false;
  bool closing_ = false;          // close() asked; the page is being let go before the window goes
  bool blank_committed_ = false;  // the empty page that replaces a closing window's page is in
  bool page_ended_ = false;       // its web process ended: nothing is left to let go
  guint teardown_source_ = 0;     // destroys a closing window: its guard, or the turn after its page is let go
  bool spare_ = false;
  bool shown_ = false;                     // a spare taken for a show; its page hears of it once it is parsed
  HeldKeys held_keys_;                     // in a reused window's view
  bool kept_ = false;                      // kept from an earlier show, not shown since
  bool start_over_due_ = false;            // kept, and its page not told to start over yet
  bool holds_kept_frames_ = false;         // a reused view that WebKit draws from its own backing store
  bool drawing_held_ = false;              // until the page's word that it painted its show
  unsigned held_show_ = 0;                 // the number of the show whose word is awaited
  HomeThread home_;                        // the main thread, which builds every window
  std::vector<SignalConnection> signals_;  // last: undone first
};

// Whether a URI belongs to the app origin ("ovra://localhost/...").
bool is_app_uri(std::string_view uri);

}  // namespace ovra::shell
