#include "shell/services/webview_service.hpp"

#include "shell/services/window_support.hpp"
#include "shell/webkit_window.hpp"

namespace ovra::shell {

WebviewService::WebviewService() : commands_("webview") {
  // The page API names the web view by `label`; here it is its window's label.
  const auto geometry = [this](std::string command, Json (*answer)(const GtkAllocation&, int scale)) {
    commands_.on(std::move(command), [this, answer](CommandCall& call, const GrantedScopes&) {
      auto target = target_window(*app_, call);
      if (!target) return call.responder.reject(target.error());
      GtkWidget* view = GTK_WIDGET((*target)->view());
      GtkAllocation area{};
      gtk_widget_get_allocation(view, &area);
      call.responder.resolve(answer(area, gtk_widget_get_scale_factor(view)));
    });
  };
  geometry("webview_position",
           [](const GtkAllocation& a, int scale) { return position_json(a.x * scale, a.y * scale); });
  geometry("webview_size",
           [](const GtkAllocation& a, int scale) { return size_json(a.width * scale, a.height * scale); });

  commands_.on("get_all_webviews", [this](CommandCall& call, const GrantedScopes&) {
    Json views = Json::array();
    for (const auto& label : known_window_labels()) {
      if (app_->window(label)) views.push_back({{"label", label}, {"windowLabel", label}});
    }
    call.responder.resolve(views);
  });
  commands_.on("create_webview_window",
               [this](CommandCall& call, const GrantedScopes&) { create_window_for(*app_, call); });
  // The release build has no developer tools (WebKit's developer extras are off).
  commands_.unsupported({"internal_toggle_devtools"});
}

bool WebviewService::handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) {
  return commands_.run(command, call, scopes);
}

std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebviewService>(); }

}  // namespace ovra::shell
