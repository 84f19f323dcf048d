/*
 * Hosts the application's pages in WebKitGTK windows, serves their files over one URI scheme and
 * answers their calls over another. A call is checked in handle_ipc, becomes a CommandCall, passes
 * through dispatch to the command registry, and is answered by a responder that returns to the
 * main thread. Windows move between windows_, spares_ and closing_, maps and lists that belong to
 * the main thread. When the web process ends, recovering_ holds back scheduled spares until the
 * reloaded main page has made a call.
 */
#include "shell/webkit_application.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/callback_guard.hpp"
#include "shell/call_arguments.hpp"
#include "shell/event_service.hpp"
#include "shell/main_thread.hpp"
#include "shell/webkit_quirks.hpp"

namespace ovra::shell {
namespace {

// The page returns the key from bootstrap_script in this header; cors_headers has to name it too,
// or the browser would not let the page send it.
constexpr char invoke_key_header[] = "Ovra-Invoke-Key";
// The shared runtime must outnumber the follow loops (up to four) plus the tasks beside them.
constexpr unsigned worker_count = 12;

// g_bytes_new copies the body and the stream holds its own reference to the bytes, so the response
// stays valid after the locals here are gone. An empty body gives a stream of length 0.
GObjectPtr<WebKitURISchemeResponse> make_response(Bytes body, int status, const char* content_type) {
  GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  const gsize size = g_bytes_get_size(bytes.get());
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  return response;
}

// Consumes `headers`: callers pass a freshly made set and must neither free nor reuse it
// afterwards.
void finish(WebKitURISchemeRequest* request, GObjectPtr<WebKitURISchemeResponse> response, SoupMessageHeaders* headers,
            const char* content_type) {
  // The page reads the type from the headers, which replace what set_content_type stored.
  soup_message_headers_replace(headers, "Content-Type", content_type);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Page and call channel use different schemes, so a call is cross-origin, and its custom header
// makes the browser ask first with OPTIONS. The caller owns the result until it hands it to
// finish.
SoupMessageHeaders* cors_headers() {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(app_origin).c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers",
                              (std::string("Content-Type, ") + invoke_key_header).c_str());
  return headers;
}

// Ends the request as a load error, with no HTTP status or body, and puts the reason on stderr. A
// command that runs and fails is answered by send_reply instead.
void refuse(WebKitURISchemeRequest* request, const char* why) {
  std::fprintf(stderr, "refused page call %s: %s\n", webkit_uri_scheme_request_get_uri(request), why);
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Reads synchronously on the calling thread until the stream ends. A request without a body yields
// empty bytes, not an error.
Result<Bytes> read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  auto stream = adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  std::uint8_t chunk[16384];
  while (true) {
    GErrorSlot error;
    // A short read is normal; only 0 means the end. With full reads, a 40000-byte body arrives as
    // 16384, 16384 and 7232 bytes, then 0.
    const gssize read = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, error.out());
    // What was read so far is dropped, so a truncated body never reaches a command.
    if (read < 0) return fail(std::string("could not read the call's body: ") + error.message());
    if (read == 0) break;
    body.insert(body.end(), chunk, chunk + read);
  }
  return body;
}

// A JSON or bytes result goes out with status 200, an error as a JSON value with status 400. Call
// it on the main thread, once per request.
void send_reply(WebKitURISchemeRequest* request, ReplyValue reply) {
  Bytes body;
  const char* type = "application/json";
  int status = 200;
  switch (reply.kind) {
    case ReplyValue::Kind::json: {
      // `replace` puts U+FFFD in place of invalid UTF-8. The strict default would throw, and a
      // reply posted from a worker runs outside the catch in on_ipc_request.
      std::string text = reply.json.dump(-1, ' ', false, Json::error_handler_t::replace);
      body.assign(text.begin(), text.end());
      break;
    }
    case ReplyValue::Kind::bytes:
      body = std::move(reply.bytes);
      type = "application/octet-stream";
      break;
    case ReplyValue::Kind::error: {
      std::string text = Json(reply.error).dump(-1, ' ', false, Json::error_handler_t::replace);
      body.assign(text.begin(), text.end());
      status = 400;
      break;
    }
  }
  finish(request, make_response(std::move(body), status, type), cors_headers(), type);
}

// ipc://otherhost/ and ovra://otherhost/ reach the same handlers as localhost does.
bool to_local_host(WebKitURISchemeRequest* request) {
  const GUriPtr uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  // A URI that does not parse counts as a foreign host.
  return uri && g_strcmp0(g_uri_get_host(uri.get()), "localhost") == 0;
}

// Drops one leading slash and decodes the rest: "/save%20note" becomes "save note". A null path or
// a malformed escape gives an empty name.
std::string command_name_of(const char* path) {
  std::string_view view(path ? path : "");
  if (!view.empty() && view.front() == '/') view.remove_prefix(1);
  GCharPtr decoded(g_uri_unescape_string(std::string(view).c_str(), nullptr));
  return decoded ? decoded.get() : std::string();
}

}  // namespace

// Members are initialised in the header's order, not this list's. The events_ callback reads
// windows_, which is constructed later, so nothing may be emitted until construction is over. The
// invoke key is new for each instance.
WebKitApplication::WebKitApplication(ShellContext context, StateMap state,
                                     std::vector<std::unique_ptr<Service>> services, SetupStep setup,
                                     CommandRegistry commands)
    : context_(std::move(context)),
      state_(std::move(state)),
      workers_(worker_count),
      invoke_key_(GCharPtr(g_uuid_string_random()).get()),
      // Only windows under their label hear events: a spare hears none until it is adopted.
      events_([this](const std::string& label, const std::string& message) {
        // A message for a label without a window is dropped.
        if (auto it = windows_.find(label); it != windows_.end()) it->second->push(message);
      }),
      services_(std::move(services)),
      setup_(std::move(setup)),
      commands_(std::move(commands)) {
  // Placed first, so its commands are declared and its setup runs before those of the services
  // passed in.
  services_.insert(services_.begin(), std::make_unique<EventService>(events_));
  web_context_ = adopt(webkit_web_context_new());
  // Overlays come and go all the time; a small cache keeps the shared web process lean.
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // make_window hands this one object to each window, so a setting changed here applies to all of
  // them.
  settings_ = adopt(webkit_settings_new());
  g_object_set(settings_.get(), "enable-media-stream", TRUE, "enable-webaudio", TRUE, "javascript-can-access-clipboard",
               TRUE, "enable-write-console-messages-to-stdout", TRUE, "enable-back-forward-navigation-gestures", FALSE,
               "enable-developer-extras", FALSE, nullptr);
  if (context_.mock_capture_devices) webkit_settings_set_enable_mock_capture_devices(settings_.get(), TRUE);
  let_hidden_pages_open_the_microphone(settings_.get());
  // Spoken answers start when an answer ends, not on a click: our own pages may play sound.
  policies_ = adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  register_schemes();
}

// The timer's callback holds a bare `this`, so it must not outlive the object. The windows go
// here, while the other members are still alive, because their hooks point back into this object;
// closing_ is last, being where set_aside puts windows.
WebKitApplication::~WebKitApplication() {
  if (reload_timer_) g_source_remove(reload_timer_);
  spares_.clear();
  windows_.clear();
  closing_.clear();
}

void WebKitApplication::set_up_services() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // Two passes: by the time the first setup runs, the commands of all services are declared.
  for (auto& service : services_) commands_.declare(*service);
  for (auto& service : services_) service->setup(*this);
}

void WebKitApplication::register_schemes() {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  for (std::string_view scheme : {app_scheme, ipc_scheme}) {
    const std::string name(scheme);
    // A secure scheme raises no mixed-content blocking, and a CORS-enabled one may be the target
    // of a cross-origin fetch, which is what a page call is.
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  // The handlers borrow `this`, with no destroy notifier, so the application must outlive requests
  // made through this context.
  webkit_web_context_register_uri_scheme(web_context_.get(), std::string(app_scheme).c_str(),
                                         &WebKitApplication::on_asset_request, this, nullptr);
  webkit_web_context_register_uri_scheme(web_context_.get(), std::string(ipc_scheme).c_str(),
                                         &WebKitApplication::on_ipc_request, this, nullptr);
}

// Returns 101 if the main window or the setup step fails. Otherwise it blocks in gtk_main and
// returns what exit stored: after exit(3), run returns 3.
int WebKitApplication::run() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  auto main = create_window(context_.main_window);
  if (!main) {
    std::fprintf(stderr, "failed to build the main window: %s\n", main.error().c_str());
    return 101;
  }
  if (setup_) {
    // The main window already exists, so the setup step can find it by label. An exception becomes
    // a failed result and takes the same way out as a returned error.
    Result<void> done = [&]() -> Result<void> {
      try {
        return setup_(*this);
      } catch (const std::exception& error) {
        return fail(error.what());
      }
    }();
    if (!done) {
      std::fprintf(stderr, "setup failed: %s\n", done.error().c_str());
      return 101;
    }
  }
  gtk_main();
  return exit_code_;
}

void WebKitApplication::run_on_main(std::function<void()> job) { main_queue_.post(std::move(job)); }
void WebKitApplication::spawn(std::function<void()> job) { workers_.spawn(std::move(job)); }
bool WebKitApplication::on_main_thread() const { return main_queue_.on_main_thread(); }

// On the main thread the event is delivered before this returns. Elsewhere the job captures
// copies, since the caller's references may be gone when it runs.
void WebKitApplication::emit(const std::string& event, const Json& payload) {
  if (on_main_thread()) {
    events_.emit(event, payload);
  } else {
    run_on_main([this, event, payload] { events_.emit(event, payload); });
  }
}

// The pointer is borrowed; the registry keeps ownership. A label that has just a spare gives null.
Window* WebKitApplication::window(std::string_view label) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<Window*> WebKitApplication::create_window(const WindowOptions& options) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // spares_ is not consulted: a window and a spare may carry the same label side by side.
  if (windows_.contains(options.label)) {
    return fail("a window with label `" + options.label + "` already exists");
  }
  auto window = make_window(options, false);
  // Taken before the move, which leaves `window` empty.
  Window* handle = window.get();
  windows_.emplace(options.label, std::move(window));
  return handle;
}

// Builds nothing yet: the options wait in deferred_spares_ until ready_waiting_spares or
// adopt_spare makes the window. Success therefore means noted, not built.
Result<void> WebKitApplication::build_spare(const WindowOptions& options) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  if (spares_.contains(options.label)) return fail("a spare window with label `" + options.label + "` exists");
  WindowOptions hidden = options;
  hidden.visible = false;
  // A second request before the first is built replaces its options.
  deferred_spares_.insert_or_assign(options.label, hidden);
  // During a recovery its page would start a web process of its own beside the main page's new one.
  if (!recovering_) spare_schedule_.spare_asked();
  return {};
}

void WebKitApplication::ready_waiting_spares() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // This covers spares that keep_as_spare put back after use; it runs before new ones are added,
  // so those are not started over at once.
  for (const auto& [label, spare] : spares_) spare->start_over();
  if (recovering_) return;
  // The exchange empties the member first, so a request noted while a window is being built lands
  // in a fresh map and not in the one being walked. A request whose label has a window or a spare
  // by now is dropped.
  for (auto& [label, options] : std::exchange(deferred_spares_, {})) {
    if (!spares_.contains(label) && !windows_.contains(label)) spares_.emplace(label, make_window(options, true));
  }
}

bool WebKitApplication::has_spare(std::string_view label) const {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // A spare that is merely asked for counts as well, because adopt_spare can build it on demand.
  return spares_.find(label) != spares_.end() || deferred_spares_.find(label) != deferred_spares_.end();
}

Window* WebKitApplication::adopt_spare(std::string_view label) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // A spare still waiting is built here, even during a recovery. If a built one exists, that one
  // is taken and the waiting request stays.
  if (auto deferred = deferred_spares_.find(label); deferred != deferred_spares_.end() && !spares_.contains(label)) {
    auto node = deferred_spares_.extract(deferred);
    spares_.emplace(node.key(), make_window(node.mapped(), true));
  }
  auto spare = spares_.find(label);
  // When the label already has an open window, the spare remains in spares_ for later.
  if (spare == spares_.end() || windows_.find(label) != windows_.end()) return nullptr;
  auto node = spares_.extract(spare);
  WebKitWindow* handle = node.mapped().get();
  // Moving the map node keeps the window object, so `handle` stays valid. The window is registered
  // before taken_for_show, so that window_of_view and the event callback find it from then on.
  windows_.insert(std::move(node));
  handle->taken_for_show();
  return handle;
}

std::unique_ptr<WebKitWindow> WebKitApplication::make_window(const WindowOptions& options, bool spare) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  WebViewSetup setup;
  // Null for the very first window; later ones name the first view and so share its web process.
  setup.related_view = first_view_.get();
  setup.context = web_context_.get();
  setup.settings = settings_.get();
  setup.policies = policies_.get();
  setup.bootstrap_script = bootstrap_script(options.label, spare);
  setup.page_scripts = &context_.page_scripts;
  setup.page_uri = std::string(app_origin) + "/" + options.url;
  setup.spare = spare;
  setup.trace_frame_renewals = context_.trace_frame_renewals;
  WebKitWindow::Hooks hooks;
  // The hooks capture `this` and may fire for as long as the window lives, which is why the
  // application owns its windows in all three registries.
  hooks.closed = [this](WebKitWindow& window) { set_aside(window); };
  hooks.kept = [this](WebKitWindow& window) { return keep_as_spare(window); };
  hooks.destroyed = [this](WebKitWindow& window) { forget(window); };
  // A spare's listeners are none of the label's: only the window under the label drops them.
  hooks.page_committed = [this](WebKitWindow& window) {
    if (window_of_view(window.view()) == &window) events_.forget_window(window.label());
  };
  hooks.web_process_ended = [this](WebKitWindow& window, std::string_view why) { web_process_ended(window, why); };
  auto window = std::make_unique<WebKitWindow>(options, setup, std::move(hooks));
  if (context_.count_live_views) live_views_.track(window->view());
  // The extra reference keeps the view available as a relation for later windows even after its
  // own window has closed.
  if (!first_view_) first_view_ = retain(window->view());
  return window;
}

// Frees the label at once, so a new window can take it, but keeps the object in closing_ until
// forget is told that its GTK window is gone.
void WebKitApplication::set_aside(WebKitWindow& window) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  for (auto* registry : {&windows_, &spares_}) {
    auto it = registry->find(window.label());
    // The label alone is not enough: if a window and a spare share "overlay", the pointer tells
    // which of them closed.
    if (it == registry->end() || it->second.get() != &window) continue;
    if (registry == &windows_) events_.forget_window(window.label());
    closing_.push_back(std::move(registry->extract(it).mapped()));
    return;
  }
}

// Returns whether the window was kept. Refusing during a recovery matters: recover closes windows
// whose page is dead, and none of those may become a spare.
bool WebKitApplication::keep_as_spare(WebKitWindow& window) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  if (recovering_ || spares_.contains(window.label())) return false;
  auto it = windows_.find(window.label());
  if (it == windows_.end() || it->second.get() != &window) return false;
  events_.forget_window(window.label());
  // It is the spare asked for, if one was.
  deferred_spares_.erase(window.label());
  spares_.insert(windows_.extract(it));
  // The scheduled run of ready_waiting_spares then starts the page over, with no new window built.
  spare_schedule_.spare_asked();
  return true;
}

void WebKitApplication::forget(WebKitWindow& window) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  auto it = std::ranges::find(closing_, &window, &std::unique_ptr<WebKitWindow>::get);
  if (it == closing_.end()) return;
  // The window object is still on the stack of its own destroy signal: free it afterwards.
  auto owned = std::make_shared<std::unique_ptr<WebKitWindow>>(std::move(*it));
  closing_.erase(it);
  // The job does nothing; its capture is the last owner, so the window is freed when the queue
  // lets the job go. The shared_ptr is needed because std::function requires a copyable callable.
  run_on_main([owned] {});
}

WebKitWindow* WebKitApplication::main_window() const {
  auto it = windows_.find(context_.main_window.label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Runs once for each affected window and just takes notes. The main window is not noted, as
// recover reloads it; a window already in closing_ matches neither branch.
void WebKitApplication::web_process_ended(WebKitWindow& window, std::string_view why) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  if (auto spare = spares_.find(window.label()); spare != spares_.end() && spare->second.get() == &window) {
    // Noted for rebuilding; the dead spare itself stays in spares_ until recover erases it.
    deferred_spares_.insert_or_assign(window.label(), window.options());
  } else if (window_of_view(window.view()) == &window && &window != main_window()) {
    // An overlay's page held what it showed and where its question stood: it goes.
    dead_windows_.push_back(window.label());
  }
  death_cause_ = why;
  recovering_ = true;
  // The flag merges reports: three windows losing their page give three calls here but one recover
  // job.
  if (!std::exchange(recovery_posted_, true)) run_on_main([this] { recover(); });
}

void WebKitApplication::recover() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // Cleared first, so a web process that ends from here on posts a recovery of its own.
  recovery_posted_ = false;
  // Labels are looked up again because a window may have closed since it was noted. The list is
  // emptied before closing starts, as close can call back into this object.
  for (const auto& label : std::exchange(dead_windows_, {})) {
    if (Window* dead = window(label)) dead->close();
  }
  // build_spare and keep_as_spare do not leave a label in both maps, so one found in both belongs
  // to a spare whose page died.
  for (const auto& [label, options] : deferred_spares_) spares_.erase(label);
  // With no main page to wait for, the recovery ends here and the waiting spares are scheduled.
  if (!main_window()) return main_page_recovered();
  const auto wait = reload_backoff_.next_wait();
  // Giving up leaves recovering_ set, so waiting spares are built only when adopt_spare asks for
  // one.
  if (!wait) {
    std::fprintf(
        stderr,
        "The pages' web process %s again: it ended %d times in a row before a page ran; not loading the pages again\n",
        death_cause_.c_str(), reload_backoff_.deaths_in_a_row());
    return;
  }
  // The wait is in milliseconds and the division rounds down: 2000 prints " in 2 s", 1500 prints "
  // in 1 s", and 0 prints nothing.
  const std::string when = wait->count() == 0 ? "" : " in " + std::to_string(wait->count() / 1000) + " s";
  std::fprintf(stderr, "The pages' web process %s; loading the main window's page again%s\n", death_cause_.c_str(),
               when.c_str());
  // A reload still pending from an earlier recovery is replaced, so the page is not loaded twice.
  if (reload_timer_) g_source_remove(reload_timer_);
  reload_timer_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(wait->count()),
      [](gpointer self) -> gboolean {
        auto* app = static_cast<WebKitApplication*>(self);
        // The source ends with this call. A stale id would later be passed to g_source_remove,
        // here or in the destructor.
        app->reload_timer_ = 0;
        guard_callback("loading the main page again", [&] { app->reload_main_page(); });
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void WebKitApplication::reload_main_page() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  WebKitWindow* main = main_window();
  // The main window may have closed during the wait.
  if (!main) return main_page_recovered();
  main->reload();
  // As at start: the spares are built on the turn after the page's first call.
  main->when_page_calls([this] { run_on_main([this] { main_page_recovered(); }); });
}

void WebKitApplication::main_page_recovered() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // Does nothing outside a recovery, so a second callback left by an earlier reload is harmless.
  if (!std::exchange(recovering_, false)) return;
  reload_backoff_.recovered();
  if (!deferred_spares_.empty()) spare_schedule_.spare_asked();
}

// Calls under way are not failed yet; network_process_replaced does that once the pages are
// connected again.
void WebKitApplication::network_process_ended() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  std::fputs("The pages' network process ended; the page calls under way fail once the pages have a new one\n", stderr);
}

// Opening a channel is a use of the web process's network connection: before the web process has a
// new network process it makes the web process connect again (a wake-up posted then may be lost), and
// once it has one, it gives every page a channel whose wake-ups arrive.
void WebKitApplication::reopen_page_job_channels() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // Spares are included because their pages schedule jobs over such a channel too.
  for (const auto& views : {&windows_, &spares_}) {
    for (const auto& [label, window] : *views) reopen_page_job_channel(window->view());
  }
}

// Only now are the calls that the web process stopped all under way in the pages: a call a page makes
// from here on reaches the host.
void WebKitApplication::network_process_replaced() {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  std::fputs("The pages have a new network process; the page calls under way have failed\n", stderr);
  reopen_page_job_channels();
  // Json(reason).dump() turns the text into a quoted script literal. The script tests for the
  // internals object first, so a page without it is left alone. Spares are skipped, since
  // handle_ipc accepts no calls from them.
  const std::string reason = "The network process ended before the host's answer reached the page";
  const std::string script =
      "window.__OVRA_INTERNALS__&&window.__OVRA_INTERNALS__.callsLost(" + Json(reason).dump() + ")";
  for (const auto& [label, window] : windows_) window->eval(script);
}

void WebKitApplication::exit(int code) {
  // Stored before the quit is posted, so run finds it when gtk_main returns.
  exit_code_ = code;
  if (on_main_thread()) {
    gtk_main_quit();
  } else {
    run_on_main([] { gtk_main_quit(); });
  }
}

// For label "main" the script assigns {"invokeKey":"...","label":"main"}; a spare's object also
// has "spare":true. Dumping through Json escapes quotes in the label.
std::string WebKitApplication::bootstrap_script(const std::string& label, bool spare) const {
  Json boot = {{"invokeKey", invoke_key_}, {"label", label}};
  if (spare) boot["spare"] = true;
  return "window.__OVRA_BOOT__=" + boot.dump() + ";";
}

// Searches windows_ alone, so the view of a spare or of a closing window gives null.
WebKitWindow* WebKitApplication::window_of_view(WebKitWebView* view) const {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  for (const auto& [label, window] : windows_) {
    if (window->view() == view) return window.get();
  }
  return nullptr;
}

void WebKitApplication::on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
  // An exception must not unwind into WebKit's C frames, and the request still needs an answer.
  try {
    static_cast<WebKitApplication*>(self)->handle_ipc(request);
  } catch (const std::exception& error) {
    refuse(request, error.what());
  }
}

void WebKitApplication::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  try {
    static_cast<WebKitApplication*>(self)->handle_asset(request);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "serving %s failed: %s\n", webkit_uri_scheme_request_get_uri(request), error.what());
    GErrorPtr failure(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what()));
    webkit_uri_scheme_request_finish_error(request, failure.get());
  }
}

// Checks the sender in order: host, window, current page, then origin and key. The body is read
// only after all of these pass, and any failure ends the request before a command is run.
void WebKitApplication::handle_ipc(WebKitURISchemeRequest* request) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // The host runs a handler even when CORS will hide the answer, so it checks the sender itself.
  if (!to_local_host(request)) return refuse(request, "not the host's channel");
  // A spare is not found here: its page has nothing to ask until it is shown.
  WebKitWindow* window = window_of_view(webkit_uri_scheme_request_get_web_view(request));
  if (!window) return refuse(request, "not one of the application's windows");
  // A known window is not enough: its view could have navigated to a foreign page.
  const char* page_uri = webkit_web_view_get_uri(window->view());
  if (!page_uri || !is_app_uri(page_uri)) return refuse(request, "not a page of the application");

  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Answered before the key check, because a preflight names the custom header without carrying
  // its value.
  if (g_strcmp0(method, "OPTIONS") == 0) {
    finish(request, make_response({}, 204, "text/plain"), cors_headers(), "text/plain");
    return;
  }
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  // A missing header is null here; g_strcmp0 accepts that and reports a difference, so absence is
  // refused like a wrong value.
  if (g_strcmp0(origin, std::string(app_origin).c_str()) != 0) return refuse(request, "foreign origin");
  const char* key = headers ? soup_message_headers_get_one(headers, invoke_key_header) : nullptr;
  if (g_strcmp0(key, invoke_key_.c_str()) != 0) return refuse(request, "missing or wrong invoke key");

  auto body = read_body(request);
  if (!body) return refuse(request, body.error().c_str());
  // Preflights and refused requests do not get this far, so they never count as a sign that the
  // page is running.
  window->page_called();
  spare_schedule_.page_called();
  network_watch_.arm();

  CommandCall call;
  call.name = command_name_of(webkit_uri_scheme_request_get_path(request));
  call.window_label = window->label();
  // A command may answer long after this handler has returned, so the responder needs its own
  // reference; the shared_ptr releases it with g_object_unref once the last copy is gone.
  auto held = std::shared_ptr<WebKitURISchemeRequest>(retain(request).release(), &g_object_unref);
  call.responder = Responder([this, held = std::move(held)](ReplyValue reply) {
    // An answer given on the main thread goes out now; WebKit is touched on the main thread only.
    if (on_main_thread()) return send_reply(held.get(), std::move(reply));
    run_on_main([held, reply = std::move(reply)]() mutable { send_reply(held.get(), std::move(reply)); });
  });

  const char* content_type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  // An octet-stream body is passed on as raw bytes. Anything else, a missing type included, is
  // parsed as JSON arguments. The libsoup getter strips parameters, so "application/octet-stream;
  // x=1" matches too.
  if (g_strcmp0(content_type, "application/octet-stream") == 0) {
    call.payload = std::move(*body);
  } else {
    call.json_text.assign(body->begin(), body->end());
    auto args = parse_call_arguments(call.json_text);
    // The sender has passed its checks by now, so bad arguments are answered through the responder
    // and not by refuse.
    if (!args) return call.responder.reject(args.error());
    call.payload = std::move(*args);
  }
  dispatch(std::move(call), page_uri);
}

// Names that start with plugin_prefix need scopes from context_.access, and the command receives
// them in the call. Other names go straight to the registry.
void WebKitApplication::dispatch(CommandCall call, const std::string& page_url) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  if (call.name.starts_with(plugin_prefix)) {
    // Stays empty when no access function is set, so plugin commands are then rejected.
    std::optional<GrantedScopes> scopes;
    if (context_.access) scopes = context_.access(call.name, call.window_label, page_url);
    if (!scopes) return call.responder.reject("Command " + call.name + " not allowed by ACL");
    call.scopes = std::move(*scopes);
  }
  commands_.run(*this, std::move(call));
}

void WebKitApplication::handle_asset(WebKitURISchemeRequest* request) {
  OVRA_MAIN_THREAD_ONLY(on_main_thread());
  // A foreign host or an application without an asset source gets a plain 404, whereas a failed
  // lookup below ends as a load error.
  if (!to_local_host(request) || !context_.assets) {
    finish(request, make_response({}, 404, "text/plain"), soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE),
           "text/plain");
    return;
  }
  auto asset = context_.assets(webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    std::fprintf(stderr, "serving %s failed: %s\n", webkit_uri_scheme_request_get_uri(request), asset.error().c_str());
    GErrorPtr failure(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, asset.error().c_str()));
    webkit_uri_scheme_request_finish_error(request, failure.get());
    return;
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The policy governs a document, so it is sent with HTML alone.
  if (asset->is_html) {
    soup_message_headers_append(headers, "Content-Security-Policy", context_.content_security_policy.c_str());
  }
  // A local copy, because the same text is needed by both the response and its headers while the
  // asset's body is moved away.
  const std::string type = asset->content_type;
  finish(request, make_response(std::move(asset->body), 200, type.c_str()), headers, type.c_str());
}

}  // namespace ovra::shell
