// A real page keeps running its scheduled jobs after WebKit's network process is killed under it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "context/app_context.hpp"
#include "main_loop_wait.hpp"
#include "shell/application.hpp"
#include "test_shell_context.hpp"

namespace ovra::shell {
namespace {

namespace fs = std::filesystem;
using testing::when;

// Jobs run in order with their arguments, a cleared one never, and one that throws stops no other;
// the same holds for jobs scheduled once the network process has gone.
constexpr std::string_view jobs_page = R"(<!doctype html><html><body><script type="module">
const ovra = window.__OVRA__;
const report = (step, value) => ovra.core.invoke("report", { step, value });
const jobs = () => new Promise((resolve) => {
  const ran = [];
  const cleared = setImmediate(() => ran.push("cleared"));
  setImmediate((a, b) => ran.push(a + b), 1, 2);
  setImmediate(() => { throw new Error("a failing job"); });
  clearImmediate(cleared);
  setImmediate(() => resolve(ran));
});
await ovra.event.listen("network-process-gone", async () => report("after", await jobs()));
await report("before", await jobs());
</script></body></html>)";

// WebKit starts its helpers from whichever of our threads asks: each thread lists its own children.
std::optional<pid_t> network_process() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == "WebKitNetworkPr") return pid;
    }
  }
  return std::nullopt;
}

TEST(NetworkProcess, PageJobsRunAfterTheNetworkProcessIsKilled) {
  std::map<std::string, Json> seen;
  Application* running = nullptr;
  AppBuilder builder;
  builder.commands().on("report", [&](AppHandle&, CommandCall& call) {
    const std::string step = call.args().value("step", "");
    seen.emplace(step, call.args()["value"]);
    call.responder.resolve(nullptr);
    if (step == "after") return running->exit(0);
    const auto pid = network_process();
    if (!pid) return running->exit(1);
    ASSERT_EQ(kill(*pid, SIGKILL), 0);
    // Gone from our children once WebKit has reaped it, and so knows of its end.
    when([pid] { return network_process() != pid; }, [&] { running->emit("network-process-gone", nullptr); });
  });
  ShellContext context = testing::test_shell_context(
      "test.ovra.network", "jobs.html", [](std::string_view) { return Result<Asset>(testing::test_page(jobs_page)); });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok()) << app.error();
  running = app->get();
  // A page whose jobs stopped fails the run instead of hanging it.
  EXPECT_EQ(testing::run_guarded(running), 0);
  EXPECT_EQ(seen["before"], Json::array({3}));
  EXPECT_EQ(seen["after"], Json::array({3}));
}

}  // namespace
}  // namespace ovra::shell
