// The bench's web-view reference: a resident WebKitGTK program built the way Ovra builds its
// windows (one web process, each card's view related to the first, a window shown once its
// document is parsed). At start it shows a main window with a 2 KB page; closing it hides it.
// Its hotkey (Ctrl+Alt+<key>, default L) opens a card window with a fresh related view on a
// 2 KB page beside the pointer; Escape closes and destroys the card. A second argument "animated"
// gives the card the input card's entry (fade and scale, 0.12 s ease-out), so that first paint
// and settled compare against a card that does the same work. A third argument "ahead" builds each
// card before its hotkey, as Ovra builds its spares: realized, its page loaded, unmapped; the hotkey
// only places and maps it, and the next one is built once it is destroyed.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "root_key_grab.hpp"
#include "shell/gobject_ptr.hpp"

namespace {

// The main page's bar with the animations of Ovra's title bar (a pinging, blurred copy over a slowly
// pulsing gradient dot), drawn plainly: the idle main window's cost is measured against it.
constexpr const char* title_bar = R"(<style>
.bar{display:flex;align-items:center;gap:10px;height:48px;margin:-12px -12px 12px;padding:0 20px;
border-bottom:1px solid #0000000d;font-size:10px;font-weight:700;letter-spacing:.25em;text-transform:uppercase}
.beacon{position:relative;display:flex;width:8px;height:8px}
.beacon span{border-radius:50%;background:linear-gradient(135deg,#ff6b51,#8d59ff)}
.ping{position:absolute;inset:0;opacity:.6;filter:blur(1px);animation:ping 1s cubic-bezier(0,0,.2,1) infinite}
.pulse{position:relative;width:8px;height:8px;animation:pulse 4s cubic-bezier(.4,0,.6,1) infinite}
@keyframes ping{75%,100%{transform:scale(2);opacity:0}}
@keyframes pulse{50%{opacity:.5}}
</style><header class="bar"><span class="beacon"><span class="ping"></span><span class="pulse"></span></span>
Reference</header>)";

// The input card's entry, as the overlay style sheet writes it.
constexpr const char* entry_animation =
    "@keyframes card-enter{from{opacity:0;transform:translateY(10px) scale(0.9)}}"
    ".card{animation:card-enter 0.12s ease-out}";

// About 2 KB: styles and markup of a small card, no script of its own. The main page adds the
// title bar and focuses nothing: what it costs at rest is the animations.
std::string page(const char* role, bool animated) {
  const bool main_page = std::string_view(role) == "main";
  return std::string(R"(<!doctype html><html><head><meta charset="utf-8"><title>Reference</title><style>)") +
         (animated ? entry_animation : "") + R"(
:root{font-family:system-ui,sans-serif;color:#1f2328;background:#f6f7f9}
body{margin:0;padding:12px}
.card{background:#fff;border:1px solid #d0d7de;border-radius:14px;padding:14px 16px;
box-shadow:0 8px 24px rgba(31,35,40,.12)}
.row{display:flex;align-items:center;gap:8px;margin-bottom:8px}
.dot{width:10px;height:10px;border-radius:50%;background:#2da44e}
h1{font-size:15px;font-weight:600;margin:0}
textarea{width:100%;box-sizing:border-box;border:1px solid #d0d7de;border-radius:10px;padding:8px 10px;
font:14px system-ui,sans-serif;resize:none;outline:none}
textarea:focus{border-color:#0969da;box-shadow:0 0 0 3px rgba(9,105,218,.2)}
.actions{display:flex;justify-content:space-between;margin-top:8px;font-size:12px;color:#57606a}
button{border:0;border-radius:8px;padding:6px 12px;background:#0969da;color:#fff;font-size:13px}
kbd{border:1px solid #d0d7de;border-bottom-width:2px;border-radius:4px;padding:0 4px;font-size:11px}
</style></head><body data-role=")" +
         role + R"(">)" + (main_page ? title_bar : "") + R"(<div class="card">
<div class="row"><span class="dot"></span><h1>Ask about your screen</h1></div>
<textarea rows="3" placeholder="Type a question, then press Enter")" +
         (main_page ? "" : " autofocus") + R"(></textarea>
<div class="actions"><span><kbd>Enter</kbd> to send, <kbd>Shift</kbd>+<kbd>Enter</kbd> for a new line,
<kbd>Esc</kbd> to close</span><button>Send</button></div>
<p style="font-size:12px;color:#57606a;margin:10px 0 0">The answer appears beside the pointer while
it streams. Screenshots stay on this computer unless you send them with a question. This text keeps
the page near the size of a real card's markup.</p>
</div></body></html>)";
}

constexpr const char* parsed_script =
    "document.addEventListener('DOMContentLoaded', () => "
    "window.webkit.messageHandlers.parsed.postMessage(document.body.dataset.role));";

class Reference {
 public:
  Reference(bool animated, bool ahead) : animated_(animated), ahead_(ahead) {
    webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    auto content = ovra::shell::adopt(webkit_user_content_manager_new());
    WebKitUserScript* script = webkit_user_script_new(parsed_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
    g_signal_connect(content.get(), "script-message-received::parsed", G_CALLBACK(&Reference::on_parsed), this);
    webkit_user_content_manager_register_script_message_handler(content.get(), "parsed");

    main_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(main_window_), "Reference Main");
    gtk_window_set_default_size(GTK_WINDOW(main_window_), 800, 600);
    g_signal_connect(main_window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    main_view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content.get()));
    gtk_container_add(GTK_CONTAINER(main_window_), GTK_WIDGET(main_view_));
    gtk_widget_show(GTK_WIDGET(main_view_));
    webkit_web_view_load_html(main_view_, page("main", false).c_str(), "about:blank");
  }

  void open_card() {
    if (!ahead_) return build_card();
    if (!card_ || !card_parsed_ || gtk_widget_get_mapped(card_)) return;
    show_card();
  }

 private:
  void build_card() {
    if (card_) gtk_widget_destroy(card_);
    card_parsed_ = false;
    card_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_add_weak_pointer(G_OBJECT(card_), reinterpret_cast<gpointer*>(&card_));
    gtk_window_set_title(GTK_WINDOW(card_), "Reference Card");
    gtk_window_set_decorated(GTK_WINDOW(card_), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(card_), 520, 250);
    ovra::bench::close_on_escape(card_);
    GtkWidget* view = webkit_web_view_new_with_related_view(main_view_);
    gtk_container_add(GTK_CONTAINER(card_), view);
    gtk_widget_show(view);
    if (ahead_) {
      gtk_widget_realize(card_);
      // The next card is built once this one is gone, out of its destroy signal.
      g_signal_connect_swapped(card_, "destroy", G_CALLBACK(+[](Reference* self) {
                                 g_idle_add_once([](gpointer data) { static_cast<Reference*>(data)->build_card(); },
                                                 self);
                               }),
                               this);
    }
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page("card", animated_).c_str(), "about:blank");
  }

  void show_card() {
    ovra::bench::move_beside_pointer(GTK_WINDOW(card_));
    gtk_widget_show(card_);
    gtk_window_present(GTK_WINDOW(card_));
  }

  static void on_parsed(WebKitUserContentManager*, WebKitJavascriptResult* result, Reference* self) {
    const ovra::shell::GCharPtr role(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
    if (g_str_equal(role.get(), "main")) {
      gtk_widget_show(self->main_window_);
      if (self->ahead_ && !self->card_) self->build_card();
    } else if (self->card_) {
      self->card_parsed_ = true;
      if (!self->ahead_) self->show_card();
    }
  }

  bool animated_;
  bool ahead_;
  bool card_parsed_ = false;
  GtkWidget* main_window_ = nullptr;
  WebKitWebView* main_view_ = nullptr;
  GtkWidget* card_ = nullptr;  // cleared by GTK when the card is destroyed
};

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  Reference reference(argc > 2 && g_str_equal(argv[2], "animated"), argc > 3 && g_str_equal(argv[3], "ahead"));
  ovra::bench::RootKeyGrab grab(argc > 1 ? argv[1] : "l", [&] { reference.open_card(); });
  std::puts("reference ready");
  std::fflush(stdout);
  gtk_main();
}
