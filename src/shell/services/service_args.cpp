#include "shell/services/service_args.hpp"

#include "shell/webkit_window.hpp"

namespace ovra::shell {

void reject_unknown_resource(CommandCall& call) {
  auto rid = integer_argument(call, "rid");
  call.responder.reject(rid ? "resource id " + std::to_string(*rid) + " is invalid" : rid.error());
}

Result<WebKitWindow*> target_window(AppHandle& app, const CommandCall& call) {
  auto label = optional_text_argument(call, "label");
  if (!label) return Error{label.error()};
  const std::string& name = label->value_or(call.window_label);
  // Every window of the running application is a WebKitWindow; a stand-in is not.
  auto* window = dynamic_cast<WebKitWindow*>(app.window(name));
  if (!window) return fail("window not found: " + name);
  return window;
}

}  // namespace ovra::shell
