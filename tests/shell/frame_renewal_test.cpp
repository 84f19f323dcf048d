// A transparent window's frames are made afresh after its page's last change, also when that
// change is told while an earlier renewal is still under way.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "context/app_context.hpp"
#include "main_loop_wait.hpp"
#include "shell/application.hpp"
#include "test_shell_context.hpp"

namespace ovra::shell {
namespace {

using testing::when;

// Two changes told back to back: the second reaches the host while the first one's renewal waits
// for the web process.
constexpr std::string_view page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
await ovra.event.listen("change-twice", () => {
  const settled = window.webkit.messageHandlers.ovraLayoutSettled;
  settled.postMessage(null);
  settled.postMessage(null);
});
await ovra.core.invoke("report", {});
</script></body></html>)";

WebKitWebView* only_web_view() {
  WebKitWebView* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* child = GTK_IS_BIN(item->data) ? gtk_bin_get_child(GTK_BIN(item->data)) : nullptr;
    if (child && WEBKIT_IS_WEB_VIEW(child)) found = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(toplevels);
  return found;
}

// Each renewal makes the view shorter for a moment, and one started while the view is still short
// makes it shorter again.
struct Renewals {
  GtkWidget* view = nullptr;
  int height = 0;
  int started = 0;
  int changes = 0;

  static void on_allocate(GtkWidget*, GdkRectangle* allocation, Renewals* self) {
    if (allocation->height < self->height) ++self->started;
    self->height = allocation->height;
  }
  static void on_change(WebKitUserContentManager*, WebKitJavascriptResult*, Renewals* self) { ++self->changes; }
  bool under_way() const {
    return gtk_widget_get_allocated_height(view) < gtk_widget_get_allocated_height(gtk_widget_get_toplevel(view));
  }
};

TEST(FrameRenewal, AChangeToldDuringARenewalIsRenewedAfterIt) {
  Application* running = nullptr;
  Renewals renewals;
  int started_before = -1;
  AppBuilder builder;
  // Before the main loop runs, so no change of the page goes uncounted.
  builder.setup([&](AppHandle&) -> Result<void> {
    WebKitWebView* view = only_web_view();
    if (!view) return fail("the main window has no web view");
    renewals.view = GTK_WIDGET(view);
    g_signal_connect(view, "size-allocate", G_CALLBACK(&Renewals::on_allocate), &renewals);
    g_signal_connect(webkit_web_view_get_user_content_manager(view), "script-message-received::ovraLayoutSettled",
                     G_CALLBACK(&Renewals::on_change), &renewals);
    return {};
  });
  builder.commands().on("report", [&](AppHandle&, CommandCall& call) {
    call.responder.resolve(nullptr);
    // The page's own first layout is told of once; the page then stands still until asked.
    when([&] { return gtk_widget_get_mapped(renewals.view) && renewals.changes > 0 && !renewals.under_way(); },
         [&] {
           started_before = renewals.started;
           running->emit("change-twice", nullptr);
           when([&] { return renewals.started >= started_before + 2 && !renewals.under_way(); },
                [&] { running->exit(0); });
         });
  });
  ShellContext context = testing::test_shell_context(
      "test.ovra.renewal", "renewal.html", [](std::string_view) { return Result<Asset>(testing::test_page(page)); });
  context.main_window.transparent = true;
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok()) << app.error();
  running = app->get();
  // A change left with frames made before it fails the run instead of hanging it.
  EXPECT_EQ(testing::run_guarded(running), 0);
  EXPECT_EQ(renewals.started, started_before + 2);
}

}  // namespace
}  // namespace ovra::shell
