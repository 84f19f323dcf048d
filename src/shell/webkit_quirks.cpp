#include "shell/webkit_quirks.hpp"

#include <cstdio>
#include <string_view>

#include "base/callback_guard.hpp"

namespace ovra::shell {

void let_hidden_pages_open_the_microphone(WebKitSettings* settings) {
  constexpr std::string_view focus_feature = "GetUserMediaRequiresFocus";
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (webkit_feature_get_identifier(feature) == focus_feature) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

namespace {

constexpr std::string_view settled_channel = "ovraLayoutSettled";
// A change is reported once nothing has changed for 150 ms, and at least once a second while
// changes keep coming (an answer streaming in). Endless animations change no element and are left
// alone: renewing for them would keep an idle window drawing.
constexpr std::string_view settled_script = R"((() => {
  let timer = 0, since = 0;
  const report = () => {
    timer = 0;
    since = 0;
    window.webkit.messageHandlers.ovraLayoutSettled.postMessage(null);
  };
  const changed = () => {
    const now = performance.now();
    if (!since) since = now;
    clearTimeout(timer);
    timer = setTimeout(report, now - since >= 1000 ? 0 : 150);
  };
  new MutationObserver(changed).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  for (const type of ["transitionend", "transitioncancel", "animationend", "scroll", "input", "load"]) {
    document.addEventListener(type, changed, { capture: true, passive: true });
  }
})();)";

// Set on a view while it is one pixel short.
constexpr const char* renewing_key = "ovra-renewing-backing-store";
// Set on a view whose page changed again while it was one pixel short: the store being made may
// predate that change, so another renewal follows.
constexpr const char* renew_again_key = "ovra-renew-backing-store-again";
// Set on a view whose renewals are said on stderr.
constexpr const char* tracing_key = "ovra-tracing-renewals";

void renew_backing_store(WebKitWebView* view);

// The script's answer comes after the web process has answered the resize before it, so the short
// backing store exists by now; giving the view its size back makes the second, full-size one.
void give_size_back(GObject* source, GAsyncResult* result, gpointer) {
  guard_callback("renewing a view's backing store", [&] {
    auto* view = WEBKIT_WEB_VIEW(source);
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr)) g_object_unref(value);
    g_object_set_data(source, renewing_key, nullptr);
    // A view hidden meanwhile gets its size back at its next map; allocated now, it would make a
    // backing store in which its page cannot paint while hidden.
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (gtk_widget_is_toplevel(window) && gtk_widget_get_mapped(GTK_WIDGET(view))) gtk_widget_queue_allocate(window);
    if (g_object_get_data(source, tracing_key)) {
      const char* title = webkit_web_view_get_title(view);
      std::fprintf(stderr, "Frames renewed: %s\n", title ? title : "");
    }
    if (g_object_get_data(source, renew_again_key)) {
      g_object_set_data(source, renew_again_key, nullptr);
      renew_backing_store(view);
    }
  });
}

void renew_backing_store(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  if (!gtk_widget_get_mapped(widget)) return;
  if (g_object_get_data(G_OBJECT(view), renewing_key)) {
    g_object_set_data(G_OBJECT(view), renew_again_key, GINT_TO_POINTER(1));
    return;
  }
  if (!allocate_one_pixel_short(widget)) return;
  g_object_set_data(G_OBJECT(view), renewing_key, GINT_TO_POINTER(1));
  // The view stays referenced until the answer comes, so the callback never meets a freed view.
  webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, nullptr, &give_size_back, nullptr);
}

void on_layout_settled(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer view) {
  guard_callback("renewing a view's backing store", [&] { renew_backing_store(WEBKIT_WEB_VIEW(view)); });
}

// Jobs wait in the page, not in the channel, so a channel lost with its wake-ups loses no job.
constexpr std::string_view job_channel_script = R"((() => {
  const jobs = new Map();
  let next = 1, channel = null;
  const runDue = () => {
    const due = [...jobs.values()];
    jobs.clear();
    for (const job of due) {
      try { job(); } catch (error) { reportError(error); }
    }
  };
  const open = () => {
    if (channel) channel.port1.close();
    channel = new MessageChannel();
    channel.port1.onmessage = runDue;
    if (jobs.size) channel.port2.postMessage(null);
  };
  window.setImmediate = (callback, ...args) => {
    const id = next++;
    jobs.set(id, () => callback(...args));
    if (jobs.size === 1) channel.port2.postMessage(null);
    return id;
  };
  window.clearImmediate = (id) => jobs.delete(id);
  window.__ovraReopenJobChannel = open;
  open();
})();)";

constexpr std::string_view reopen_script = "window.__ovraReopenJobChannel&&window.__ovraReopenJobChannel()";

}  // namespace

void schedule_page_jobs_over_a_reopenable_channel(WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new(job_channel_script.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void reopen_page_job_channel(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, reopen_script.data(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool allocate_one_pixel_short(GtkWidget* view) {
  GtkAllocation shorter;
  gtk_widget_get_allocation(view, &shorter);
  if (shorter.height < 2) return false;
  shorter.height -= 1;
  gtk_widget_size_allocate(view, &shorter);
  return true;
}

// Without a way to composite, WebKit reports the policy as NEVER whatever was asked for.
bool draws_into_blending_backing_store(WebKitSettings* settings) {
  return webkit_settings_get_hardware_acceleration_policy(settings) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

void renew_transparent_frames_after_changes(WebKitUserContentManager* content, WebKitWebView* view, bool trace) {
  if (!draws_into_blending_backing_store(webkit_web_view_get_settings(view))) return;
  if (trace) g_object_set_data(G_OBJECT(view), tracing_key, GINT_TO_POINTER(1));
  WebKitUserScript* script = webkit_user_script_new(settled_script.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(content, settled_channel.data());
  // Disconnected when the view goes.
  g_signal_connect_object(content, "script-message-received::ovraLayoutSettled", G_CALLBACK(&on_layout_settled), view,
                          GConnectFlags(0));
}

}  // namespace ovra::shell
