#include "shell/webkit_window.hpp"

#include <string>
#include <utility>

#include "base/callback_guard.hpp"
#include "platform/x11_focus.hpp"
#include "platform/x11_window.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell_context.hpp"
#include "shell/webkit_quirks.hpp"

namespace ovra::shell {
namespace {

// The page's scripts and style sheets are in once the document is parsed; images and fonts may
// still be on their way.
constexpr std::string_view parsed_channel = "ovraPageParsed";
constexpr std::string_view parsed_script =
    R"(document.addEventListener("DOMContentLoaded", () => window.webkit.messageHandlers.ovraPageParsed.postMessage(null), { once: true });)";

void run_jobs(std::vector<std::function<void()>> jobs, const std::string& label) {
  for (auto& job : jobs) guard_callback("a window event handler of " + label + " failed", job);
}

void add_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// A closing window's page is replaced by this one before the view goes.
constexpr char blank_page[] = "about:blank";
// A closing window whose empty page does not come in is destroyed after this long all the same.
constexpr guint teardown_limit_seconds = 10;

// Settles the promise that a spare's page waits on before it renders anything.
constexpr std::string_view shown_script = "window.__OVRA_INTERNALS__&&window.__OVRA_INTERNALS__.shown()";
// A kept window's page drops what it showed and waits, hidden, to be shown again.
constexpr std::string_view start_over_script = "window.__OVRA_INTERNALS__&&window.__OVRA_INTERNALS__.startOver()";
// A kept view drawn from WebKit's own backing store would draw the closed page's last frame (a typed
// question and all) at its next map, as a hidden page paints nothing: its drawing waits until the
// frame after its revealed one has begun, by which the revealed one is mostly in the store (a new
// store, made at each show, covers the rest). It waits for nothing else: any deadline would show
// the closed question on a machine slow enough to miss it. The word carries the show's number: one
// that comes late from a show closed before it painted must not release the next.
constexpr std::string_view painted_channel = "ovraShownFramePainted";
std::string shown_then_painted_script(unsigned show) {
  return "try{window.__OVRA_INTERNALS__&&window.__OVRA_INTERNALS__.shown()}finally{requestAnimationFrame(()=>"
         "requestAnimationFrame(()=>window.webkit.messageHandlers.ovraShownFramePainted.postMessage(" +
         std::to_string(show) + ")))}";
}
// Every event reaches a page through this one body, which the web process compiles once. A script
// with the message written into it would be parsed and compiled anew for each event, and kept in
// JavaScriptCore's code cache, which holds up to two thousand scripts, long after it ran.
constexpr std::string_view push_body =
    "window.__OVRA_INTERNALS__&&window.__OVRA_INTERNALS__.dispatch(JSON.parse(message))";

void make_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

// An empty input shape: the X server hands every click to whatever lies below.
void pass_pointer_through(GtkWidget* window) {
  gtk_widget_realize(window);
  cairo_region_t* nothing = cairo_region_create();
  gdk_window_input_shape_combine_region(gtk_widget_get_window(window), nothing, 0, 0);
  cairo_region_destroy(nothing);
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  constexpr std::string_view prefix = "ovra://localhost/";
  return uri.substr(0, prefix.size()) == prefix || uri == app_origin;
}

WebKitWindow::WebKitWindow(const WindowOptions& options, const WebViewSetup& setup, Hooks hooks)
    : label_(options.label),
      options_(options),
      content_(adopt(webkit_user_content_manager_new())),
      hooks_(std::move(hooks)),
      spare_(setup.spare) {
  add_script(content_.get(), setup.bootstrap_script);
  schedule_page_jobs_over_a_reopenable_channel(content_.get());
  add_script(content_.get(), std::string(parsed_script));
  webkit_user_content_manager_register_script_message_handler(content_.get(), parsed_channel.data());
  signals_.push_back(
      SignalConnection::connect<&on_page_parsed>(content_.get(), "script-message-received::ovraPageParsed", this));
  if (setup.page_scripts) {
    for (const auto& script : *setup.page_scripts) add_script(content_.get(), script);
  }

  // A related view shares the first view's web process, which makes a new window cheap;
  // settings and scripts are given explicitly because a related view does not inherit them.
  GObject* view = setup.related_view
                      ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", setup.related_view,
                                                           "settings", setup.settings, "user-content-manager",
                                                           content_.get(), "website-policies", setup.policies, nullptr))
                      : static_cast<GObject*>(g_object_new(
                            WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "settings", setup.settings,
                            "user-content-manager", content_.get(), "website-policies", setup.policies, nullptr));
  view_ = WEBKIT_WEB_VIEW(view);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  if (!options.resizable) {
    // A fixed size through the hints: GTK's own non-resizable mode would grow the window to the
    // web view's natural size (at least 200 pixels high).
    GdkGeometry hints{};
    hints.min_width = hints.max_width = options.width;
    hints.min_height = hints.max_height = options.height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  } else if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = options.min_width;
    hints.min_height = options.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, options.decorations);
  gtk_window_set_keep_above(window, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
  gtk_window_set_accept_focus(window, options.focus);
  gtk_window_set_focus_on_map(window, options.focus);
  if (options.has_position) gtk_window_move(window, options.x, options.y);
  if (options.transparent) {
    make_transparent(window_, view_);
    renew_transparent_frames_after_changes(content_.get(), view_, setup.trace_frame_renewals);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  if (options.click_through) pass_pointer_through(window_);

  signals_.push_back(SignalConnection::connect<&on_delete>(window_, "delete-event", this));
  signals_.push_back(SignalConnection::connect<&on_destroy>(window_, "destroy", this));
  signals_.push_back(SignalConnection::connect<&on_decide_policy>(view_, "decide-policy", this));
  signals_.push_back(SignalConnection::connect<&on_permission>(view_, "permission-request", this));
  signals_.push_back(SignalConnection::connect<&on_load_changed>(view_, "load-changed", this));
  signals_.push_back(SignalConnection::connect<&on_web_process_terminated>(view_, "web-process-terminated", this));
  signals_.push_back(SignalConnection::connect<&on_map_event>(window_, "map-event", this));
  if (options.reused) {
    signals_.push_back(SignalConnection::connect<&on_key_press>(view_, "key-press-event", this));
    signals_.push_back(SignalConnection::connect<&on_key_release>(view_, "key-release-event", this));
    holds_kept_frames_ = draws_into_blending_backing_store(setup.settings);
  }
  if (holds_kept_frames_) {
    webkit_user_content_manager_register_script_message_handler(content_.get(), painted_channel.data());
    signals_.push_back(SignalConnection::connect<&on_shown_frame_painted>(
        content_.get(), "script-message-received::ovraShownFramePainted", this));
    signals_.push_back(SignalConnection::connect<&on_view_draw>(view_, "draw", this));
  }
  // A spare's X window exists from now on, so showing it later only maps it.
  if (spare_) gtk_widget_realize(window_);

  // The view stays hidden until its page is parsed: drawing a view waits for the web process to
  // paint, and the web process waits for this thread to serve the page, so an early draw stalls
  // both for half a second at a time.
  webkit_web_view_load_uri(view_, setup.page_uri.c_str());
  if (options.visible) show();
}

WebKitWindow::~WebKitWindow() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  // Undone before the destroy below, which would otherwise reach this half-gone window.
  signals_.clear();
  if (teardown_source_) g_source_remove(teardown_source_);
  if (!destroyed_) gtk_widget_destroy(window_);
}

void WebKitWindow::show() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_widget_show(window_);
}
void WebKitWindow::hide() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_widget_hide(window_);
}
void WebKitWindow::focus() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}
void WebKitWindow::unminimize() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_window_deiconify(GTK_WINDOW(window_));
}
void WebKitWindow::minimize() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_window_iconify(GTK_WINDOW(window_));
}
void WebKitWindow::close() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  if (destroyed_ || closing_) return;
  gtk_widget_hide(window_);
  // As the window's users see it, it is closed either way.
  run_jobs(std::exchange(destroyed_jobs_, {}), label_);
  if (options_.reused && spare_ && shown_ && !page_ended_ && hooks_.kept && hooks_.kept(*this))
    return keep_for_next_show();
  closing_ = true;
  announce_closed();
  if (page_ended_) return tear_down_soon();
  // A view destroyed while its page still runs can take the shared web process down with it
  // (WebKitGTK 2.54), and every page with it: its page is first replaced by an empty one, and the
  // view goes once that is in.
  webkit_web_view_load_uri(view_, blank_page);
  teardown_source_ = g_timeout_add_seconds(teardown_limit_seconds, &WebKitWindow::on_teardown_due, this);
}
void WebKitWindow::move(int x, int y) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_window_move(GTK_WINDOW(window_), x, y);
}
void WebKitWindow::set_startup_id(const std::string& token) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  gtk_window_set_startup_id(GTK_WINDOW(window_), token.c_str());
}
bool WebKitWindow::is_visible() const {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  return gtk_widget_get_visible(window_);
}
bool WebKitWindow::has_focus() const {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  return gtk_window_has_toplevel_focus(GTK_WINDOW(window_));
}

unsigned long WebKitWindow::native_id() const {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  return platform::x11_window_id(gtk_widget_get_window(window_));
}

void WebKitWindow::eval(const std::string& script) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebKitWindow::push(const std::string& message) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "message", g_variant_new_string(message.c_str()));
  platform::GVariantPtr sunk(g_variant_ref_sink(g_variant_dict_end(&arguments)));
  webkit_web_view_call_async_javascript_function(view_, push_body.data(), static_cast<gssize>(push_body.size()),
                                                 sunk.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebKitWindow::on_close_request(std::function<bool()> handler) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  close_request_ = std::move(handler);
}

void WebKitWindow::when_mapped(std::function<void()> job) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  if (platform::x11_is_viewable(native_id())) return job();
  mapped_jobs_.push_back(std::move(job));
}

void WebKitWindow::when_page_calls(std::function<void()> job) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  if (page_has_called_) return job();
  first_call_jobs_.push_back(std::move(job));
}

void WebKitWindow::page_called() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  if (std::exchange(page_has_called_, true)) return;
  run_jobs(std::exchange(first_call_jobs_, {}), label_);
}

void WebKitWindow::when_destroyed(std::function<void()> job) {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  destroyed_jobs_.push_back(std::move(job));
}

void WebKitWindow::reload() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  page_has_called_ = false;
  webkit_web_view_reload(view_);
}

gboolean WebKitWindow::on_delete(GtkWidget*, GdkEvent*, WebKitWindow* window) {
  const bool kept = guard_callback("close handler of " + window->label_ + " failed", false,
                                   [&] { return window->close_request_ && window->close_request_(); });
  // Closed as close() closes, not destroyed by GTK at once.
  if (!kept) window->close();
  return TRUE;
}

void WebKitWindow::on_destroy(GtkWidget*, WebKitWindow* window) {
  window->destroyed_ = true;
  if (!std::exchange(window->closing_, true)) window->announce_closed();
  guard_callback("forgetting a destroyed window", [&] {
    if (window->hooks_.destroyed) window->hooks_.destroyed(*window);
  });
}

void WebKitWindow::announce_closed() {
  guard_callback("forgetting a closed window", [&] {
    run_jobs(std::exchange(destroyed_jobs_, {}), label_);
    if (hooks_.closed) hooks_.closed(*this);
  });
}

// Destroyed from the main loop, never inside one of the view's own signals.
void WebKitWindow::tear_down_soon() {
  if (teardown_source_) g_source_remove(teardown_source_);
  teardown_source_ = g_idle_add(&WebKitWindow::on_teardown_due, this);
}

gboolean WebKitWindow::on_teardown_due(gpointer self) {
  auto* window = static_cast<WebKitWindow*>(self);
  window->teardown_source_ = 0;
  if (!window->destroyed_) gtk_widget_destroy(window->window_);
  return G_SOURCE_REMOVE;
}

gboolean WebKitWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        WebKitWindow* window) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Pages of other origins never load in our windows; links to them go through the opener. A
  // closing window loads only the empty page that lets its page go.
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool allowed = uri && (window->closing_ ? g_strcmp0(uri, blank_page) == 0 : is_app_uri(uri));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean WebKitWindow::on_permission(WebKitWebView* view, WebKitPermissionRequest* request, WebKitWindow*) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool own_page = uri && is_app_uri(uri);
  if (own_page &&
      (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void WebKitWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, WebKitWindow* window) {
  if (window->closing_) {
    // The end of the page load that the empty one cut short is not the empty page's.
    if (event == WEBKIT_LOAD_COMMITTED) window->blank_committed_ = true;
    if (event == WEBKIT_LOAD_FINISHED && window->blank_committed_) window->tear_down_soon();
    return;
  }
  // A page that failed, or whose parsed message never came, is shown once its load is over.
  if (event == WEBKIT_LOAD_FINISHED) window->reveal_view();
  if (event == WEBKIT_LOAD_COMMITTED && window->hooks_.page_committed) {
    guard_callback("forgetting the listeners of a new page", [&] { window->hooks_.page_committed(*window); });
  }
}

void WebKitWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                             WebKitWindow* window) {
  window->page_ended_ = true;
  // Its frames went with it, and no word of a painted one will come.
  window->release_drawing();
  if (window->closing_) return window->tear_down_soon();
  // Ended on our own request: whoever asked knows.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !window->hooks_.web_process_ended) return;
  const std::string_view why =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
  guard_callback("handling the end of a web process", [&] { window->hooks_.web_process_ended(*window, why); });
}

void WebKitWindow::on_page_parsed(WebKitUserContentManager*, WebKitJavascriptResult*, WebKitWindow* window) {
  window->reveal_view();
}

gboolean WebKitWindow::on_map_event(GtkWidget*, GdkEvent*, WebKitWindow* window) {
  run_jobs(std::exchange(window->mapped_jobs_, {}), window->label_);
  return FALSE;
}

gboolean WebKitWindow::on_key_press(WebKitWebView*, GdkEventKey* press, WebKitWindow* window) {
  window->held_keys_.pressed(*press);
  return FALSE;
}

gboolean WebKitWindow::on_key_release(WebKitWebView*, GdkEventKey* release, WebKitWindow* window) {
  window->held_keys_.released(*release);
  return FALSE;
}

void WebKitWindow::taken_for_show() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  if (!spare_ || std::exchange(shown_, true)) return;
  start_over();
  if (std::exchange(kept_, false) && holds_kept_frames_) {
    hold_drawing();
    gtk_widget_queue_resize(GTK_WIDGET(view_));
  }
  if (gtk_widget_get_visible(GTK_WIDGET(view_))) tell_page_shown();
}

void WebKitWindow::reveal_view() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  GtkWidget* view = GTK_WIDGET(view_);
  if (gtk_widget_get_visible(view)) return;
  gtk_widget_show(view);
  gtk_widget_grab_focus(view);
  if (spare_ && shown_) tell_page_shown();
}

void WebKitWindow::keep_for_next_show() {
  held_keys_.release_all(GTK_WIDGET(view_));
  kept_ = true;
  shown_ = false;
  mapped_jobs_.clear();
  close_request_ = nullptr;
  // A new backing store, which holds nothing of the closed page, for the next show, which gives the
  // view its size back. The held drawing alone is not enough: on a loaded machine the page's word has
  // come before the store held its new frame. It is made short here, not when its page starts over:
  // made short only at its show, a view drew the closed card again.
  if (holds_kept_frames_) allocate_one_pixel_short(GTK_WIDGET(view_));
  start_over_due_ = true;
}

void WebKitWindow::start_over() {
  OVRA_MAIN_THREAD_ONLY(home_.is_current());
  if (!std::exchange(start_over_due_, false) || page_ended_) return;
  eval(std::string(start_over_script));
}

void WebKitWindow::tell_page_shown() {
  eval(drawing_held_ ? shown_then_painted_script(held_show_) : std::string(shown_script));
}

void WebKitWindow::hold_drawing() {
  drawing_held_ = true;
  ++held_show_;
}

void WebKitWindow::release_drawing() {
  if (!std::exchange(drawing_held_, false)) return;
  gtk_widget_queue_draw(GTK_WIDGET(view_));
}

void WebKitWindow::on_shown_frame_painted(WebKitUserContentManager*, WebKitJavascriptResult* word,
                                          WebKitWindow* window) {
  JSCValue* show = webkit_javascript_result_get_js_value(word);
  if (jsc_value_is_number(show) && jsc_value_to_double(show) == window->held_show_) window->release_drawing();
}

// Stops the view's own drawing while held: the window beneath it draws nothing, as a new view does.
gboolean WebKitWindow::on_view_draw(WebKitWebView*, cairo_t*, WebKitWindow* window) { return window->drawing_held_; }

}  // namespace ovra::shell
