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
  auto note = adopt(notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                                            icon.empty() ? nullptr : icon.c_str()));
  GErrorSlot error;
  if (!notify_notification_show(note.get(), error.out())) {
    return fail(std::string("Failed to show notification: ") + error.message());
  }
  return {};
}

}  // namespace

NotificationService::NotificationService() : commands_("notification") {
  // The daemon's reply comes over D-Bus: wait for it on the worker pool.
  const auto notify = [this](CommandCall& call, const GrantedScopes&) {
    const Json& args = call.args();
    Json options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
    app_->spawn([options = std::move(options), responder = call.responder] {
      auto shown = show(options);
      if (shown) {
        responder.resolve(nullptr);
      } else {
        responder.reject(shown.error());
      }
    });
  };
  // The desktop asks no permission for notifications.
  const auto answer = [](Json value) {
    return [value = std::move(value)](CommandCall& call, const GrantedScopes&) { call.responder.resolve(value); };
  };
  commands_.on("notify", notify)
      .on("show", notify)
      .on("is_permission_granted", answer(true))
      .on("request_permission", answer("granted"))
      .on("permission_state", answer("granted"))
      .unsupported({"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                    "get_pending", "list_channels", "register_action_types", "register_listener", "remove_active"});
}

void NotificationService::setup(AppHandle& app) {
  app_ = &app;
  if (!notify_is_initted()) notify_init(app_name);
}

bool NotificationService::handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) {
  return commands_.run(command, call, scopes);
}

std::unique_ptr<Service> make_notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace ovra::shell
