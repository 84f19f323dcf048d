/*
 * Shows desktop notifications through libnotify and reports success or the error text to the page.
 * The library must be initialised before a notification is created, which is what setup does. Both
 * command names that show one share a handler, which picks the options out of the arguments and
 * passes them to show. Permission queries get constant answers.
 */
#include "shell/services/notification_service.hpp"

#include <libnotify/notify.h>

#include "shell/gobject_ptr.hpp"

namespace ovra::shell {
namespace {

constexpr char app_name[] = "Ovra Desktop AI";

Result<void> show(const Json& options) {
  const std::string title = options.value("title", "");
  const std::string body = options.value("body", "");
  const std::string icon = options.value("icon", "");
  if (title.empty() && body.empty()) return fail("a notification needs a title or a body");
  // An empty body or icon becomes null, which libnotify reads as absent; the title is its required
  // summary, so it stays a string even when empty.
  auto note = adopt(notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                                            icon.empty() ? nullptr : icon.c_str()));
  GErrorSlot error;
  if (!notify_notification_show(note.get(), error.out())) {
    return fail(std::string("Failed to show notification: ") + error.message());
  }
  return {};
}

}  // namespace

void NotificationService::declare(ModuleCommands& commands) {
  const auto notify = [](AppHandle&, CommandCall& call) {
    const Json& args = call.args();
    // Takes {"options": {"title": "Hi"}} as well as the flat {"title": "Hi"}.
    auto shown = show(args.contains("options") && args["options"].is_object() ? args["options"] : args);
    if (shown) {
      call.responder.resolve(nullptr);
    } else {
      call.responder.reject(shown.error());
    }
  };
  // The desktop asks no permission for notifications.
  const auto answer = [](Json value) {
    return [value = std::move(value)](AppHandle&, CommandCall& call) { call.responder.resolve(value); };
  };
  // The daemon's reply comes over D-Bus: wait for it on the worker pool.
  commands.on("notify", notify, CommandMode::async)
      .on("show", notify, CommandMode::async)
      .on("is_permission_granted", answer(true))
      .on("request_permission", answer("granted"))
      .on("permission_state", answer("granted"))
      .unsupported({"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                    "get_pending", "list_channels", "register_action_types", "register_listener", "remove_active"});
}

void NotificationService::setup(AppHandle&) {
  // Initialisation is per process, so a second setup changes nothing.
  if (!notify_is_initted()) notify_init(app_name);
}

std::unique_ptr<Service> make_notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace ovra::shell
