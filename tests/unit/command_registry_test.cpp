/*
 * Checks how a registry turns a command name into a handler's reply or an error text. The fixture
 * registers commands directly and through two services, and a call's responder writes into a slot
 * shared with the test. A synchronous handler has filled that slot by the time `run` returns,
 * while an async one waits in the fake app's tasks until `drain` runs it.
 */
#include "shell/command_registry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "fake_app.hpp"
#include "shell/service.hpp"

namespace ovra::shell {
namespace {

class PingService final : public Service {
 public:
  std::string_view name() const override { return "ping"; }
  void declare(ModuleCommands& commands) override {
    commands.on("ping", [](AppHandle&, CommandCall& call) { call.responder.resolve("pong"); })
        .on(
            "slow", [](AppHandle&, CommandCall& call) { call.responder.resolve("late"); }, CommandMode::async)
        .unsupported({"teleport"});
  }
};

class SilentService final : public Service {
 public:
  std::string_view name() const override { return "silent"; }
  void declare(ModuleCommands&) override {}
};

struct Registry : ::testing::Test {
  Registry() {
    commands.on("greet", [](AppHandle&, CommandCall& call) { call.responder.resolve("hi"); })
        .on("boom", [](AppHandle&, CommandCall&) { throw std::runtime_error("it broke"); })
        .on(
            "boom_later", [](AppHandle&, CommandCall&) { throw std::runtime_error("it broke later"); },
            CommandMode::async)
        .declare(ping)
        .declare(silent);
  }

  // Holds the call's reply once it is given.
  std::shared_ptr<std::optional<ReplyValue>> start(const std::string& name) {
    // The responder shares ownership of this slot, so an async command can still fill it after
    // `start` has returned.
    auto reply = std::make_shared<std::optional<ReplyValue>>();
    CommandCall call;
    call.name = name;
    call.payload = Json::object();
    call.responder = Responder([reply](ReplyValue value) { *reply = std::move(value); });
    commands.run(app, std::move(call));
    return reply;
  }
  // Draining first lets async replies arrive before the slot is read. JSON replies are dumped, so
  // the string hi comes back with its quotes.
  std::string answer(const std::string& name) {
    auto reply = start(name);
    app.drain();
    if (!reply->has_value()) return "<no reply>";
    return (*reply)->kind == ReplyValue::Kind::error ? "error: " + (*reply)->error : (*reply)->json.dump();
  }

  PingService ping;
  SilentService silent;
  testing::FakeApp app;
  CommandRegistry commands;
};

TEST_F(Registry, AnswersEachNameWithItsCommandOrTheNotFoundText) {
  // After `plugin:` the text before the bar picks the service and the text after it the command,
  // and errors quote just the part that failed. `plugin:ping` has no bar, so its command name is
  // empty and the message shows two spaces. A known service without commands still gives the
  // command error, not the plugin one.
  const std::pair<const char*, const char*> cases[] = {
      {"greet", R"("hi")"},
      {"plugin:ping|ping", R"("pong")"},
      {"plugin:ping|teleport", "error: teleport of the ping service is not supported on this platform"},
      {"boom", "error: it broke"},
      {"boom_later", "error: it broke later"},
      {"wave", "error: Command wave not found"},
      {"ping", "error: Command ping not found"},
      {"plugin:ping|pong", "error: Command pong not found"},
      {"plugin:ping", "error: Command  not found"},
      {"plugin:silent|anything", "error: Command anything not found"},
      {"plugin:pong|ping", "error: plugin pong not found"},
      {"plugin:|ping", "error: plugin  not found"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(answer(name), expected) << name;
}

TEST_F(Registry, AsyncCommandsWaitForTheWorkerPoolAndSyncOnesDoNot) {
  EXPECT_TRUE(start("plugin:ping|ping")->has_value());
  EXPECT_TRUE(app.tasks.empty());
  auto slow = start("plugin:ping|slow");
  EXPECT_FALSE(slow->has_value());
  ASSERT_EQ(app.tasks.size(), 1u);
  app.drain();
  EXPECT_EQ((*slow)->json, "late");
  EXPECT_EQ(commands.find("plugin:ping|slow")->mode, CommandMode::async);
  EXPECT_EQ(commands.find("greet")->mode, CommandMode::sync);
  EXPECT_EQ(commands.find("plugin:silent|"), nullptr);
}

}  // namespace
}  // namespace ovra::shell
