// The small services: fixed answers, refusals and the commands this platform does not do.
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "platform_service_calls.hpp"
#include "shell/services/app_service.hpp"
#include "shell/services/fs_service.hpp"
#include "shell/services/image_service.hpp"
#include "shell/services/menu_service.hpp"
#include "shell/services/resources_service.hpp"
#include "shell/services/tray_service.hpp"

namespace ovra::shell {
namespace {

using testing::ServiceReply;

// Uses the call_service overload that makes its own FakeApp, which is gone on return. It therefore
// suits commands that answer at once, as there is no app left for the test to drain.
ServiceReply call(Service& service, const std::string& command, Json args = Json::object()) {
  ServiceReply reply;
  testing::call_service(service, command, std::move(args), reply);
  return reply;
}

TEST(AppService, NamesTheApplication) {
  auto app = make_app_service();
  EXPECT_EQ(call(*app, "name").value(), "Ovra Desktop AI");
  EXPECT_EQ(call(*app, "version").value(), "0.1.0");
  EXPECT_EQ(call(*app, "identifier").value(), std::string(build::identifier));
  EXPECT_EQ(call(*app, "shell_version").value(), "ovra-shell 0.1.0");
  // Null is a proper answer here, not an error: value() reads the JSON of a reply that was given.
  EXPECT_TRUE(call(*app, "bundle_type").value().is_null());
  EXPECT_FALSE(call(*app, "app_hide").handled);
}

TEST(FsService, RefusesEveryPath) {
  auto fs = make_fs_service();
  EXPECT_EQ(call(*fs, "read_file", {{"path", "/etc/passwd"}}).error(), "forbidden path: /etc/passwd");
  // A command with two paths is refused with its first one, the source, in the message. With no
  // path at all, the message ends without the colon.
  EXPECT_EQ(call(*fs, "copy_file", {{"fromPath", "/a"}, {"toPath", "/b"}}).error(), "forbidden path: /a");
  EXPECT_EQ(call(*fs, "rename", {{"oldPath", "/a"}, {"newPath", "/b"}}).error(), "forbidden path: /a");
  EXPECT_EQ(call(*fs, "write_file").error(), "forbidden path");
  EXPECT_EQ(call(*fs, "read_text_file_lines_next", {{"rid", 3}}).error(), "resource id 3 is invalid");
  // Granted keys that name no command of the service.
  EXPECT_FALSE(call(*fs, "scope-app-index").handled);
  EXPECT_FALSE(call(*fs, "scope-app-recursive").handled);
}

TEST(UnsupportedServices, AnswerEveryGrantedCommandWithAClearError) {
  struct Case {
    std::unique_ptr<Service> service;
    const char* command;
  };
  // The services are held by unique_ptr and cannot be copied, which is why the loop takes each
  // case by reference.
  Case cases[] = {{make_menu_service(), "popup"}, {make_tray_service(), "new"}, {make_image_service(), "from_bytes"}};
  for (auto& c : cases) {
    const auto reply = call(*c.service, c.command);
    // An unsupported command still counts as handled, so the page gets an error that names the
    // command and the service. A name the service does not know is not handled at all.
    ASSERT_TRUE(reply.handled) << c.command;
    EXPECT_EQ(reply.error(), std::string(c.command) + " of the " + std::string(c.service->name()) +
                                 " service is not supported on this platform");
    EXPECT_FALSE(call(*c.service, "no_such_command").handled);
  }
  auto resources = make_resources_service();
  // No id is ever handed out in this test, so 7 must be refused, and the message repeats it.
  EXPECT_EQ(call(*resources, "close", {{"rid", 7}}).error(), "resource id 7 is invalid");
}

}  // namespace
}  // namespace ovra::shell
