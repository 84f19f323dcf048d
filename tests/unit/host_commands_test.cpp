/*
 * Runs the host commands through a real registry against a fake application. The call() helper
 * builds a command call, runs it, drains the queued work and returns the reply, so commands
 * answered at once and on the worker pool are tested alike. Tests that need raw argument text or
 * the state before draining build the call themselves. The rest checks the command list, the
 * wording of argument errors and the replies of some finished commands.
 */
#include "app/host_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "fake_app.hpp"
#include "overlay/overlay_state.hpp"

namespace ovra::app {
namespace {

using shell::CommandCall;
using shell::CommandMode;
using shell::ReplyValue;

shell::CommandRegistry host_commands() {
  shell::CommandRegistry commands;
  declare_host_commands(commands);
  return commands;
}

// taken says whether the registry knows the name; reply stays empty if nothing was answered.
struct Outcome {
  bool taken = false;
  std::optional<ReplyValue> reply;
};

Outcome call(testing::FakeApp& app, std::string name, shell::Payload payload) {
  Outcome outcome;
  // The slot is shared with the responder, which is moved into the call and may be used by a
  // queued job later.
  auto reply = std::make_shared<std::optional<ReplyValue>>();
  CommandCall call;
  call.name = std::move(name);
  call.window_label = "main";
  // The text must be made before the payload is moved. A bytes payload has none, so json_text
  // stays empty.
  if (auto* json = std::get_if<Json>(&payload)) call.json_text = json->dump();
  call.payload = std::move(payload);
  call.responder = shell::Responder([reply](ReplyValue value) { *reply = std::move(value); });
  const auto commands = host_commands();
  // Looked up before the call is moved away, because the name goes with it.
  outcome.taken = commands.find(call.name) != nullptr;
  commands.run(app, std::move(call));
  // Work for the pool and the main thread is only queued by the fake, so it must run before the
  // reply is read.
  app.drain();
  outcome.reply = *reply;
  return outcome;
}

// A success and a missing reply both give "<no error>", so this alone does not prove that a
// command answered.
std::string error_of(const Outcome& outcome) {
  return outcome.reply && outcome.reply->kind == ReplyValue::Kind::error ? outcome.reply->error : "<no error>";
}

// The numbers pin the whole list: adding or removing a command, or changing its mode, means
// changing them here.
TEST(HostCommands, AreTwentySevenOfWhichTheEightOverlayShowsAndHidesRunOnTheWorkerPool) {
  const auto commands = host_commands();
  const auto names = commands.names();
  ASSERT_EQ(names.size(), 27u);
  std::size_t async = 0;
  // The comparison adds 1 for an async command and 0 for another.
  for (const auto& name : names) async += commands.find(name)->mode == CommandMode::async;
  EXPECT_EQ(async, 8u);
}

TEST(HostCommands, NamesThatAreNotCommandsAreNotFound) {
  testing::FakeApp app;
  // Most are near misses of real names: cut short, in other letter case, with a trailing space or
  // with the wrong separator. They show that names are compared exactly.
  for (std::string name :
       {"", "gree", "Greet", "greet ", "load_config ", "LOAD_CONFIG", "reregister_global_hotkeys_", "load-config"}) {
    Outcome outcome = call(app, name, Json::object());
    EXPECT_FALSE(outcome.taken) << name;
    // An unknown name is still answered, with an error, so the caller is not left waiting.
    EXPECT_EQ(error_of(outcome), "Command " + name + " not found");
  }
}

TEST(HostCommands, EveryCommandIsTakenAndAnsweredOnce) {
  // The cursor and pointer commands must not touch a desktop the tests happen to run on.
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
  const std::string saved_display = display ? display : "";
  unsetenv("DISPLAY");
  testing::FakeApp app;
  // The commands share one application, so what one of them changes is still there for those after
  // it.
  app.state.manage(overlay::overlay_state_name, std::make_shared<overlay::OverlayState>());
  app.add_window("main");
  for (const auto& name : host_commands().names()) {
    // No arguments are given, so a command that requires some answers with an argument error. That
    // counts as an answer here; only silence fails.
    Outcome outcome = call(app, name, Json::object());
    EXPECT_TRUE(outcome.taken) << name;
    EXPECT_TRUE(outcome.reply.has_value()) << name;
  }
  // The loop uses EXPECT, which does not leave the test, so a failed check still reaches this
  // line.
  if (display) setenv("DISPLAY", saved_display.c_str(), 1);
}

struct ArgumentCase {
  std::string command;
  shell::Payload payload;
  std::string expected;
};

// Each message names the top-level argument and the command, then the cause. For a fault inside a
// record the argument stays the outer key: a config without personality is reported under
// `config`, with the field named at the end.
TEST(HostCommands, ArgumentFailuresNameTheKeyAndTheCommand) {
  const std::vector<ArgumentCase> cases = {
      {"greet", Json::object(), "invalid args `name` for command `greet`: command greet missing required key name"},
      {"greet", Json{{"name", 5}},
       "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
      {"greet", Bytes{1, 2},
       "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a "
       "bytes payload"},
      {"read_file_as_base64", Json::object(),
       "invalid args `path` for command `read_file_as_base64`: command read_file_as_base64 missing required key path"},
      {"track_event", Json{{"eventName", "x"}},
       "invalid args `properties` for command `track_event`: command track_event missing required key properties"},
      // The first argument in row order decides.
      {"track_event", Json{{"eventName", 1}},
       "invalid args `eventName` for command `track_event`: invalid type: integer `1`, expected a string"},
      {"set_autostart_enabled", Json{{"enabled", "yes"}},
       "invalid args `enabled` for command `set_autostart_enabled`: invalid type: string \"yes\", expected a boolean"},
      {"update_question_input", Json{{"questionInput", nullptr}},
       "invalid args `questionInput` for command `update_question_input`: invalid type: null, expected a string"},
      {"save_config", Json{{"config", 3}},
       "invalid args `config` for command `save_config`: invalid type: integer `3`, expected struct Config"},
      {"save_config", Json{{"config", {{"apiKey", "k"}}}},
       "invalid args `config` for command `save_config`: missing field `personality`"},
      {"reregister_global_hotkeys", Json{{"req", {{"previousAsk", "Alt+Space"}}}},
       "invalid args `req` for command `reregister_global_hotkeys`: missing field `ask`"},
      {"reregister_global_hotkeys", Json{{"req", true}},
       "invalid args `req` for command `reregister_global_hotkeys`: invalid type: boolean `true`, expected struct "
       "ReregisterGlobalHotkeysPayload"},
  };
  testing::FakeApp app;
  for (const auto& c : cases) {
    // Compares the whole text, so any change of wording in these errors shows up here.
    EXPECT_EQ(error_of(call(app, c.command, c.payload)), c.expected) << c.command;
  }
}

// The parsed object can hold `ask` only once, so the repetition is visible only in the raw text.
// The call is built by hand because call() would write json_text from the parsed object and lose
// it.
TEST(HostCommands, RepeatedKeysInsideARecordAreRefused) {
  testing::FakeApp app;
  CommandCall repeated;
  auto reply = std::make_shared<std::optional<ReplyValue>>();
  repeated.name = "reregister_global_hotkeys";
  repeated.json_text = R"({"req":{"ask":"Alt+A","ask":"Alt+B"}})";
  repeated.payload = Json::parse(repeated.json_text);
  repeated.responder = shell::Responder([reply](ReplyValue value) { *reply = std::move(value); });
  host_commands().run(app, std::move(repeated));
  ASSERT_TRUE(reply->has_value());
  EXPECT_EQ((*reply)->error, "invalid args `req` for command `reregister_global_hotkeys`: duplicate field `ask`");
}

TEST(HostCommands, CompleteCommandsAnswerTheirFixedForms) {
  testing::FakeApp app;
  auto greeting = call(app, "greet", Json{{"name", "Ada"}});
  ASSERT_TRUE(greeting.reply);
  // rfind with position 0 tests for a prefix, so the rest of the greeting may change freely.
  EXPECT_EQ(greeting.reply->json.get<std::string>().rfind("Hello, Ada! ", 0), 0u);
  EXPECT_EQ(call(app, "test_popup", Json::object()).reply->json, "Popup test successful");
  // A command without a result answers with JSON null, which is still a reply.
  EXPECT_EQ(call(app, "request_permissions", Json::object()).reply->json, nullptr);
  // test_capture fails every time.
  for (int i = 0; i < 2; ++i) EXPECT_NE(error_of(call(app, "test_capture", Json::object())), "<no error>");
}

// The window is found through the label "main" that call() puts in each call. It starts visible,
// so the last check shows a real change.
TEST(HostCommands, MinimizeToTrayHidesTheCallingWindow) {
  testing::FakeApp app;
  auto& main = app.add_window("main");
  auto outcome = call(app, "minimize_to_tray", Json::object());
  EXPECT_EQ(outcome.reply->json, nullptr);
  EXPECT_FALSE(main.visible);
}

// Built without call(), which drains the queues and would hide the moment between queuing and
// running.
TEST(HostCommands, AsyncCommandsRunOnTheWorkerPool) {
  testing::FakeApp app;
  app.state.manage(overlay::overlay_state_name, std::make_shared<overlay::OverlayState>());
  CommandCall show;
  show.name = "show_input_textarea";
  show.payload = Json::object();
  bool answered = false;
  show.responder = shell::Responder([&](ReplyValue) { answered = true; });
  host_commands().run(app, std::move(show));
  // After run() there is one task and no answer yet, so the body did not run on the calling
  // thread. Draining then delivers the reply.
  EXPECT_EQ(app.tasks.size(), 1u);
  EXPECT_FALSE(answered);
  app.drain();
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace ovra::app
