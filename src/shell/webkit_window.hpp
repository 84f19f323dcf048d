// A GTK top-level window holding one web view of the shared web process.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/gobject_ptr.hpp"

namespace ovra::shell {

struct WebViewSetup {
  WebKitWebView* related_view = nullptr;  // shares its web process; null for the first view
  WebKitWebContext* context = nullptr;
  WebKitSettings* settings = nullptr;
  WebKitWebsitePolicies* policies = nullptr;
  std::string bootstrap_script;  // this window's own first page script
  const std::vector<std::string>* page_scripts = nullptr;
  std::string page_uri;
};

class WebKitWindow final : public Window {
 public:
  struct Hooks {
    std::function<void(const std::string& label)> destroyed;
    std::function<void(const std::string& label)> page_committed;
  };

  WebKitWindow(const WindowOptions& options, const WebViewSetup& setup, Hooks hooks);
  ~WebKitWindow() override;
  WebKitWindow(const WebKitWindow&) = delete;
  WebKitWindow& operator=(const WebKitWindow&) = delete;

  const std::string& label() const override { return label_; }
  void show() override;
  void hide() override;
  void focus() override;
  void unminimize() override;
  void minimize() override;
  void close() override;
  void move(int x, int y) override;
  bool is_visible() const override;
  bool has_focus() const override;
  unsigned long native_id() const override;
  void eval(const std::string& script) override;
  void on_close_request(std::function<bool()> handler) override;

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_page_parsed(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  void reveal_view();

  std::string label_;
  GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  GObjectPtr<WebKitUserContentManager> content_;
  std::function<bool()> close_request_;
  Hooks hooks_;
  bool destroyed_ = false;
};

// Whether a URI belongs to the app origin ("ovra://localhost/...").
bool is_app_uri(std::string_view uri);

}  // namespace ovra::shell
