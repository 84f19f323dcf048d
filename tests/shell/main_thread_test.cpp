// A real window's main-only methods, called from another thread, end the process with a message
// that names the method.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <thread>

#include "shell/webkit_window.hpp"

namespace ovra::shell {
namespace {

TEST(MainThreadDeathTest, AWindowCalledFromAnotherThreadAborts) {
  // WebKit runs threads of its own: each case starts afresh rather than in a fork of them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  auto context = adopt(webkit_web_context_new());
  auto settings = adopt(webkit_settings_new());
  WebViewSetup setup;
  setup.context = context.get();
  setup.settings = settings.get();
  setup.page_uri = "about:blank";
  WindowOptions options;
  options.label = "off-thread";
  options.width = 120;
  options.height = 80;
  WebKitWindow window(options, setup, {});
  window.move(10, 10);  // on its own thread: done

  struct Case {
    const char* method;
    void (*call)(WebKitWindow&);
  };
  const Case cases[] = {
      {"show", [](WebKitWindow& w) { w.show(); }},
      {"move", [](WebKitWindow& w) { w.move(1, 1); }},
      {"eval", [](WebKitWindow& w) { w.eval("1"); }},
      {"close", [](WebKitWindow& w) { w.close(); }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(std::thread([&] { c.call(window); }).join(),
                 std::string("WebKitWindow::") + c.method + ".*called off the main thread")
        << c.method;
  }
}

}  // namespace
}  // namespace ovra::shell
