// The bench's reference for a streamed answer's cost in the web process: a resident WebKitGTK
// program that, on its hotkey (Ctrl+Alt+<key>), opens a window whose page renders Markdown once per
// frame (web/bench/answerReference.tsx, built into <script>), and pushes it the pieces of <pieces
// JSON> (an array of strings), one push every <delay ms>; all at once when the delay is 0. It
// prints "reference answer shown <chars>" once the page has rendered the end. Its window and web
// view are made at start, so that the web process's own start is not the answer's cost.
//
//   ovra_bench_reference_answer <key> <script> <pieces JSON> <delay ms>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "root_key_grab.hpp"
#include "shell/gobject_ptr.hpp"

namespace {

std::string read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* loaded_script =
    "document.addEventListener('DOMContentLoaded', () => window.webkit.messageHandlers.loaded.postMessage(1));";

class Reference {
 public:
  Reference(std::string script, std::vector<std::string> pieces, unsigned delay_ms)
      : script_(std::move(script)), pieces_(std::move(pieces)), delay_ms_(delay_ms) {}

  // The window and its view are made at start, so that the web process runs before the hotkey.
  void build() {
    content_ = ovra::shell::adopt(webkit_user_content_manager_new());
    WebKitUserScript* script = webkit_user_script_new(loaded_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
    g_signal_connect(content_.get(), "script-message-received::loaded", G_CALLBACK(&Reference::on_loaded), this);
    g_signal_connect(content_.get(), "script-message-received::shown", G_CALLBACK(&Reference::on_shown), this);
    webkit_user_content_manager_register_script_message_handler(content_.get(), "loaded");
    webkit_user_content_manager_register_script_message_handler(content_.get(), "shown");

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Reference Answer");
    gtk_window_set_default_size(GTK_WINDOW(window_), 320, 300);
    g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content_.get()));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    webkit_web_view_load_html(view_, "<!doctype html><title>Reference</title>", "about:blank");
  }

  void open() {
    answering_ = true;
    const std::string html =
        "<!doctype html><html><head><meta charset=\"utf-8\"><style>body{margin:0;font:14px system-ui,sans-serif}"
        "#answer{height:100vh;overflow-y:auto;padding:0 16px}</style></head><body><div id=\"answer\"></div><script>" +
        script_ + "</script></body></html>";
    webkit_web_view_load_html(view_, html.c_str(), "about:blank");
    gtk_widget_show(window_);
  }

 private:
  static void on_loaded(WebKitUserContentManager*, WebKitJavascriptResult*, Reference* self) {
    if (!self->answering_) return;
    self->answering_ = false;
    self->next_ = 0;
    if (self->timer_) g_source_remove(self->timer_);
    self->timer_ = g_timeout_add(self->delay_ms_, &Reference::on_tick, self);
  }

  // One piece per tick; without a delay, every piece in one tick, each its own push.
  static gboolean on_tick(gpointer data) {
    auto* self = static_cast<Reference*>(data);
    do {
      if (self->next_ == self->pieces_.size()) {
        self->push("window.end()");
        self->timer_ = 0;
        return G_SOURCE_REMOVE;
      }
      self->push("window.piece(" + nlohmann::json(self->pieces_[self->next_++]).dump() + ")");
    } while (self->delay_ms_ == 0);
    return G_SOURCE_CONTINUE;
  }

  void push(const std::string& call) {
    webkit_web_view_evaluate_javascript(view_, call.c_str(), static_cast<gssize>(call.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  static void on_shown(WebKitUserContentManager*, WebKitJavascriptResult* result, Reference*) {
    std::printf("reference answer shown %d\n", jsc_value_to_int32(webkit_javascript_result_get_js_value(result)));
    std::fflush(stdout);
  }

  std::string script_;
  std::vector<std::string> pieces_;
  unsigned delay_ms_;
  ovra::shell::GObjectPtr<WebKitUserContentManager> content_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool answering_ = false;
  std::size_t next_ = 0;
  guint timer_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: ovra_bench_reference_answer <key> <script> <pieces JSON> <delay ms>\n", stderr);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  const auto pieces = nlohmann::json::parse(read_text(argv[3])).get<std::vector<std::string>>();
  Reference reference(read_text(argv[2]), pieces, static_cast<unsigned>(std::stoul(argv[4])));
  reference.build();
  ovra::bench::RootKeyGrab grab(argv[1], [&] { reference.open(); });
  std::puts("reference ready");
  std::fflush(stdout);
  gtk_main();
}
