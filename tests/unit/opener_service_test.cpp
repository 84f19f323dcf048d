/*
 * Calls the opener service's commands through the command registry and checks what reaches the
 * launcher. In the URL and reveal tests the launcher is a lambda that records each URI, so no
 * browser starts and the exact text handed on can be compared. A reply tells whether the command
 * exists, whether it succeeded and with what error, and the recorded list tells whether anything
 * was opened. The last test is different: it launches a real script and reads back the environment
 * that script received. The reveal and environment tests change process-wide variables, D-Bus
 * address included.
 */
#include "shell/services/opener_service.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "desktop_test_env.hpp"
#include "fake_app.hpp"
#include "platform_service_calls.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/services/launch_context.hpp"
#include "url/url_scope.hpp"

namespace ovra::shell {
namespace {

using testing::ServiceReply;

// The grant open() uses by default: four patterns in the global allow list and nothing denied. A
// test that needs a refusal by scope passes another set or adds to the deny list of a copy.
GrantedScopes opener_scope() {
  GrantedScopes scopes;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    scopes.global.allow.push_back(Json{{"url", pattern}});
  }
  return scopes;
}

// The service's lambda captures `this`, so an Opener must stay where it was built. `launched` is
// declared before `service`, so the list is there before the lambda can run and is destroyed after
// the service.
struct Opener {
  std::vector<std::string> launched;
  testing::FakeApp app;
  OpenerService service{[this](const std::string& uri) -> Result<void> {
    launched.push_back(uri);
    return {};
  }};

  // Fits commands that answer before call_service returns. The responder writes to the local
  // `reply` by reference and nothing here drains `app`, so an answer from queued work would come
  // too late.
  ServiceReply open(const std::string& url, const GrantedScopes& scopes = opener_scope()) {
    ServiceReply reply;
    testing::call_service(app, service, "open_url", Json{{"url", url}}, reply, scopes);
    return reply;
  }
};

TEST(OpenerService, OpensOnlyTheGrantedSchemes) {
  struct Case {
    const char* url;
    const char* launched;  // null: refused
  };
  const Case cases[] = {
      {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
      {"HTTP://Example.COM", "http://example.com/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"tel:+49301234", "tel:+49301234"},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://example.com/file", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"ovra://localhost/index.html", nullptr},
  };
  for (const auto& c : cases) {
    // A new Opener for each case keeps `launched` down to what this URL caused, so it can be
    // compared whole.
    Opener opener;
    const auto reply = opener.open(c.url);
    // Holds for the refused URLs too: the refusal has to come from the command itself, not from a
    // registry that lacks it.
    ASSERT_TRUE(reply.handled);
    if (c.launched) {
      EXPECT_TRUE(reply.ok()) << c.url << ": " << reply.error();
      EXPECT_EQ(opener.launched, std::vector<std::string>{c.launched}) << c.url;
    } else {
      // The message is built from the URL as the page wrote it.
      EXPECT_EQ(reply.error(), url_not_allowed_message(c.url)) << c.url;
      EXPECT_TRUE(opener.launched.empty()) << c.url;
    }
  }
}

TEST(OpenerService, RefusesWhatTheScopeLeavesOutAndUnsafeSchemesEvenWhenAScopeAdmitsThem) {
  Opener opener;
  EXPECT_FALSE(opener.open("https://example.com/", GrantedScopes{}).ok());

  GrantedScopes permissive;
  // These patterns match the two URLs below, so a refusal here must come from a check on the
  // scheme that no scope can lift.
  permissive.global.allow = {Json{{"url", "javascript:*"}}, Json{{"url", "file://*"}}};
  EXPECT_FALSE(opener.open("javascript:alert(1)", permissive).ok());
  EXPECT_FALSE(opener.open("file:///etc/passwd", permissive).ok());

  GrantedScopes denied = opener_scope();
  denied.global.deny = {Json{{"url", "https://blocked.example/*"}}};
  EXPECT_FALSE(opener.open("https://blocked.example/x", denied).ok());
  EXPECT_TRUE(opener.open("https://fine.example/x", denied).ok());
  // One Opener serves the whole test, so a single entry here also proves that the four refusals
  // above launched nothing.
  EXPECT_EQ(opener.launched, std::vector<std::string>{"https://fine.example/x"});
}

TEST(OpenerService, ArgumentFaultsAndLaunchFailuresReachThePage) {
  Opener opener;
  // Reused for all the calls below. call_service sets `handled` on each call but replaces the
  // answer only when the responder fires, so for a command the service lacks, `handled` is the
  // field to read.
  ServiceReply reply;
  testing::call_service(opener.app, opener.service, "open_url", Json::object(), reply, opener_scope());
  EXPECT_NE(reply.error().find("url"), std::string::npos);

  // The URL is granted, so the extra "with" key is the sole reason to fail: an argument the
  // service does not support is refused, not ignored, and nothing is launched.
  testing::call_service(opener.app, opener.service, "open_url",
                        Json{{"url", "https://example.com/"}, {"with", "firefox"}}, reply, opener_scope());
  EXPECT_NE(reply.error().find("not supported"), std::string::npos);
  EXPECT_TRUE(opener.launched.empty());

  // A launcher that fails: its error text must reach the page unchanged, with no prefix.
  OpenerService failing([](const std::string&) -> Result<void> { return fail("no browser"); });
  testing::call_service(opener.app, failing, "open_url", Json{{"url", "https://example.com/"}}, reply, opener_scope());
  EXPECT_EQ(reply.error(), "no browser");

  testing::call_service(opener.app, opener.service, "open_path", Json{{"path", "/tmp"}}, reply, opener_scope());
  EXPECT_FALSE(reply.handled);
}

TEST(OpenerService, RevealWithoutAFileManagerOpensTheFolder) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
  // optional records that the variable was not set, which is not the same as set to "".
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-test-bus", 1);

  Opener opener;
  // A folder of its own: another run of the suite may reveal at the same time.
  const desktop::test::TempDir temp;
  const auto folder = temp.path();
  const auto file = folder / "item.txt";
  std::ofstream(file) << "x";

  ServiceReply reply;
  testing::call_service(opener.app, opener.service, "reveal_item_in_dir", Json{{"path", file.string()}}, reply);
  // Runs the work the command may have queued, so the reply and the launched list are read after
  // it.
  opener.app.drain();
  EXPECT_TRUE(reply.ok()) << reply.error();
  ASSERT_EQ(opener.launched.size(), 1u);
  // The folder is opened, not the file in it. The path already starts with "/", so the URI has
  // three slashes after "file:".
  EXPECT_EQ(opener.launched[0], "file://" + folder.string());

  // A missing path is answered within the call itself: the error is read with no drain() in
  // between.
  testing::call_service(opener.app, opener.service, "reveal_item_in_dir", Json{{"path", "/no/such/item"}}, reply);
  EXPECT_EQ(reply.error(), "path does not exist: /no/such/item");

  if (previous) {
    setenv("DBUS_SESSION_BUS_ADDRESS", previous->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// The program a link opens in is the user's: it must not run with the fonts file and allocator
// settings this process set up for its own pages.
TEST(OpenerService, ProgramsStartedForTheUserGetTheSessionsEnvironmentBack) {
  using desktop::test::ScopedEnv;
  desktop::test::TempDir home;
  const auto recorded = home.path() / "environment.txt";
  const auto recorder = home.path() / "record-environment";
  // The temporary stream closes at the end of the statement, so the script is complete before it
  // is launched. In the script, `&&` keeps mv from running if env fails.
  std::ofstream(recorder) << "#!/bin/sh\nenv > '" << recorded.string() << ".part' && mv '" << recorded.string()
                          << ".part' '" << recorded.string() << "'\n";
  // A file made by ofstream has no execute permission, and the launch needs it.
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  const ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-test-bus");

  // As the session set them: one variable set, one unset; then changed for this process.
  ScopedEnv session_fonts("FONTCONFIG_FILE", "/session/fonts.conf");
  ScopedEnv session_tunables("GLIBC_TUNABLES", std::nullopt);
  // Must stand between the two groups of changes: it takes the values to hand back from the
  // environment as it is at this moment. Taken after the next two lines, it would record this
  // process's own settings as the session's.
  const auto environment = platform::LaunchEnvironment::as_the_session_set({"FONTCONFIG_FILE", "GLIBC_TUNABLES"});
  const ScopedEnv our_fonts("FONTCONFIG_FILE", (home.path() / "ours.conf").string());
  const ScopedEnv our_tunables("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=1048576");
  // Not in the list given to the launch environment, so the program must get it as this process
  // has it. That shows the rest of the environment is passed on, not replaced.
  const ScopedEnv passed_on("OVRA_TEST_PASSED_ON", "yes");

  // The desktop's default program for a URI is launched the same way, through the same context.
  GErrorSlot error;
  auto program =
      adopt(g_app_info_create_from_commandline(recorder.c_str(), "Recorder", G_APP_INFO_CREATE_NONE, error.out()));
  ASSERT_TRUE(program) << error.message();
  ASSERT_TRUE(g_app_info_launch_uris(program.get(), nullptr, session_launch_context(environment).get(), error.out()))
      << error.message();
  // The recorder moves its file into place whole. The deadline only ends a launch that never ran.
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  // The launch returns without waiting for the script, so its file is polled for. Monotonic time
  // is in microseconds: the deadline lies 120,000,000 ahead and each pass sleeps 10,000, which is
  // 10 ms.
  while (!std::filesystem::exists(recorded)) {
    ASSERT_LT(g_get_monotonic_time(), deadline) << "the program never ran";
    g_usleep(10'000);
  }
  std::map<std::string, std::string> variables;
  std::ifstream lines(recorded);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first "=", since a value may hold more:
    // "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1048576" must give the name GLIBC_TUNABLES. A
    // line without "=", such as the rest of a value that spans lines, is skipped.
    const auto equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  EXPECT_EQ(variables["FONTCONFIG_FILE"], "/session/fonts.conf");
  // Asks contains(), because operator[] would insert the name and give "" for both an unset and an
  // empty variable. The session had it unset, so it must be absent.
  EXPECT_FALSE(variables.contains("GLIBC_TUNABLES"));
  EXPECT_EQ(variables["OVRA_TEST_PASSED_ON"], "yes");
}

}  // namespace
}  // namespace ovra::shell
