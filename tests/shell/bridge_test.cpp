// The page bridge end to end: real pages in WebKitGTK call the host and hear events.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <string>

#include "context/app_context.hpp"
#include "shell/application.hpp"
#include "test_shell_context.hpp"

namespace ovra::shell {
namespace {

// Each page reports what it saw through the "report" command.
constexpr std::string_view caller_page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
const report = (step, value) => ovra.core.invoke("report", { step, value });
const echoed = await ovra.core.invoke("echo", { text: "hé ✓", n: 7 });
await report("echo", echoed);
try { await ovra.core.invoke("fail"); } catch (e) { await report("fail", e); }
try { await ovra.core.invoke("no_such_command"); } catch (e) { await report("unknown", e); }
try { await ovra.core.invoke("plugin:window|set_position"); } catch (e) { await report("acl", e); }
const nested = (levels) => { let value = 0; for (let i = 0; i < levels; ++i) value = [value]; return value; };
try { await ovra.core.invoke("echo", { value: nested(127) }); await report("deepest", true); }
catch (e) { await report("deepest", e); }
try { await ovra.core.invoke("echo", { value: nested(128) }); await report("too-deep", "answered"); }
catch (e) { await report("too-deep", e); }
try {
  const bytes = await ovra.core.invoke("bytes", new Uint8Array([0, 1, 2, 255]));
  await report("bytes", Array.from(new Uint8Array(bytes)));
} catch (e) { await report("bytes", String(e)); }
await ovra.event.listen("ping", (e) => report("self-heard", e.payload));
await report("listening", true);
</script></body></html>)";

// Reports only after its listener is registered, so the ping cannot go out too early for it.
constexpr std::string_view listener_page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
await ovra.event.listen("ping", (e) => ovra.core.invoke("report", { step: "heard", value: e.payload }));
await ovra.core.invoke("report", { step: "listening", value: true });
</script></body></html>)";

// Reports "listening" as well, though with false, so the host counts this page and holds the ping
// back until it is loaded. Otherwise its silence would prove nothing.
constexpr std::string_view deaf_page = R"(<!doctype html><html><body><script type="module">
await window.__OVRA__.core.invoke("report", { step: "listening", value: false });
</script></body></html>)";

// What JSON and the page's strings must carry through unchanged, and a byte that is no UTF-8.
const std::string ping_text = "\"quoted\" back\\slash\nline\u2028separator </script> \u2713 \U0001F600 \xff";
// Differs from the text sent only at its end: the lone byte 0xFF becomes U+FFFD.
const std::string ping_text_heard = "\"quoted\" back\\slash\nline\u2028separator </script> \u2713 \U0001F600 \uFFFD";

// A multimap, so a step reported twice is kept twice and fails the count of one checked after the
// run. `listening` counts the pages that are ready, whatever value they sent.
struct Reports {
  std::multimap<std::string, std::pair<std::string, Json>> seen;  // step -> (window, value)
  int listening = 0;
};

// The main window loads the caller page and setup opens two more. The third "listening" report
// sends the ping, the two pages that listen report hearing it, and that ends the main loop. The
// expectations are read from `reports` after the run.
TEST(Bridge, CallsRepliesErrorsAndEventsBetweenRealPages) {
  Reports reports;
  AppBuilder builder;
  // Captured by reference while still null. It is set between build() and run(), before the
  // handlers that use it are needed.
  Application* running = nullptr;
  builder.commands()
      .on("echo", [](AppHandle&, CommandCall& call) { call.responder.resolve(call.args()); })
      .on("fail", [](AppHandle&, CommandCall& call) { call.responder.reject("boom: it failed"); })
      .on("bytes",
          [](AppHandle&, CommandCall& call) {
            // The page's Uint8Array is expected as the Bytes alternative of the payload; std::get
            // throws for another one. The reply is reversed so that it differs from what was sent.
            Bytes bytes = std::get<Bytes>(call.payload);
            call.responder.resolve_bytes(Bytes(bytes.rbegin(), bytes.rend()));
          })
      .on("report", [&](AppHandle&, CommandCall& call) {
        const std::string step = call.args().value("step", "");
        reports.seen.emplace(step, std::make_pair(call.window_label, call.args()["value"]));
        call.responder.resolve(nullptr);
        // The increment is reached only for "listening" reports, and the count equals 3 only once,
        // so a single ping is emitted.
        if (step == "listening" && ++reports.listening == 3) {
          running->emit("ping", Json{{"n", 1}, {"text", ping_text}});
        }
        // Evaluated after each report, because either page may be the first to hear the ping. With
        // only one of them in, the sum is 1 and the loop goes on.
        if (reports.seen.count("heard") + reports.seen.count("self-heard") == 2) {
          // Let any wrongly delivered event arrive before stopping.
          g_timeout_add(
              300,
              [](gpointer app) {
                static_cast<Application*>(app)->exit(0);
                return G_SOURCE_REMOVE;
              },
              running);
        }
      });
  // The label also gives the page's file name and is what `window_label` is compared with after
  // the run. A window that cannot be made fails the setup with its error.
  builder.setup([&](AppHandle& app) -> Result<void> {
    for (const char* label : {"listener", "deaf"}) {
      WindowOptions options;
      options.label = label;
      options.url = std::string(label) + ".html";
      options.title = label;
      options.width = 200;
      options.height = 200;
      if (auto window = app.create_window(options); !window) return fail(window.error());
    }
    return {};
  });

  // Any path but the two named gets the caller page, which covers the main window's "caller.html".
  ShellContext context = testing::test_shell_context("test.ovra.bridge", "caller.html", [](std::string_view path) {
    if (path == "/listener.html") return Result<Asset>(testing::test_page(listener_page));
    if (path == "/deaf.html") return Result<Asset>(testing::test_page(deaf_page));
    return Result<Asset>(testing::test_page(caller_page));
  });

  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok()) << app.error();
  running = app->get();
  // Quits the GTK main loop after 30 seconds, so a page that never reports does not leave the test
  // waiting for good.
  g_timeout_add_seconds(
      30,
      [](gpointer) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  EXPECT_EQ((*app)->run(), 0);

  // Expects exactly one report of the step. A missing one yields a null Json, so the comparison
  // fails without dereferencing end().
  auto one = [&](const std::string& step) {
    EXPECT_EQ(reports.seen.count(step), 1u) << step;
    auto it = reports.seen.find(step);
    return it == reports.seen.end() ? Json() : it->second.second;
  };
  EXPECT_EQ(one("echo"), (Json{{"text", "hé ✓"}, {"n", 7}}));
  // The rejection reaches the page's catch as a plain string, since an Error object would not come
  // back through JSON as this text.
  EXPECT_EQ(one("fail"), "boom: it failed");
  EXPECT_EQ(one("unknown"), "Command no_such_command not found");
  EXPECT_EQ(one("acl"), "Command plugin:window|set_position not allowed by ACL");
  // The arguments object is the first level.
  EXPECT_EQ(one("deepest"), true);
  // nested(127) inside the arguments object makes 128 levels and is answered; nested(128) makes
  // 129 and is refused.
  EXPECT_EQ(one("too-deep"), "the call's arguments are nested deeper than 128 levels");
  EXPECT_EQ(one("bytes"), (Json{255, 2, 1, 0}));
  EXPECT_EQ(one("heard"), (Json{{"n", 1}, {"text", ping_text_heard}}));
  EXPECT_EQ(one("self-heard"), (Json{{"n", 1}, {"text", ping_text_heard}}));
  EXPECT_EQ(reports.seen.find("heard")->second.first, "listener");
  // The window that never listened got nothing.
  for (const auto& [step, report] : reports.seen) {
    if (step == "heard" || step == "self-heard") {
      EXPECT_NE(report.first, "deaf");
    }
  }
}

}  // namespace
}  // namespace ovra::shell
