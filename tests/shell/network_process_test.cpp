// A real page keeps running its scheduled jobs after WebKit's network process is killed under it, and
// its calls under way then fail while the calls it makes next are answered.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
// One that was killed may still be listed until WebKit has reaped it: `besides` is passed over.
std::optional<pid_t> network_process(std::optional<pid_t> besides = std::nullopt) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      if (pid != besides && std::getline(comm, name) && name == "WebKitNetworkPr") return pid;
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

// Each round the page leaves a call under way and keeps jobs coming; the host kills the network
// process. The page's error path at once calls again, as the answer pipeline does, and needs the answer
// before its jobs run and its next round starts. Whether the web process hears of the end before the
// host or after it is the scheduler's choice: the rounds give both orders their chance.
constexpr std::string_view lost_calls_page = R"(<!doctype html><html><body><script type="module">
const core = window.__OVRA__.core;
const job = () => new Promise((resolve) => setImmediate(resolve));
const churn = () => setImmediate(churn);
churn();
// The first call comes once a job has run: the network process the host watches runs by then.
await job();
for (let round = 1; ; round++) {
  let reason = null;
  try {
    await core.invoke("hold", { round });
  } catch (error) {
    reason = String(error);
  }
  const again = await core.invoke("after", { round, reason });
  await job();
  if (again === "done") break;
}
</script></body></html>)";

constexpr int rounds = 8;

TEST(NetworkProcess, CallsUnderWayFailAndTheNextCallsAreAnsweredRoundAfterRound) {
  std::vector<Json> reasons;
  std::vector<Responder> held;  // never answered: a responder let go would answer for itself
  std::optional<pid_t> killed;
  Application* running = nullptr;
  AppBuilder builder;
  builder.commands().on("hold", [&](AppHandle&, CommandCall& call) {
    held.push_back(call.responder);
    killed = network_process(killed);
    if (!killed) return running->exit(1);
    ASSERT_EQ(kill(*killed, SIGKILL), 0);
  });
  builder.commands().on("after", [&](AppHandle&, CommandCall& call) {
    reasons.push_back(call.args()["reason"]);
    const bool last = call.args().value("round", 0) == rounds;
    call.responder.resolve(last ? Json("done") : Json("again"));
    if (last) running->exit(0);
  });
  ShellContext context = testing::test_shell_context("test.ovra.lostcalls", "calls.html", [](std::string_view) {
    return Result<Asset>(testing::test_page(lost_calls_page));
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok()) << app.error();
  running = app->get();
  // A call that never settles, or a page whose jobs stopped, fails the run instead of hanging it.
  EXPECT_EQ(testing::run_guarded(running), 0);
  EXPECT_EQ(reasons, std::vector<Json>(rounds, "The network process ended before the host's answer reached the page"));
}

}  // namespace
}  // namespace ovra::shell
