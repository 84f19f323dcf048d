/*
 * Reports the web view of a window to the pages and builds windows on request. The geometry
 * commands look up their target through target_window, read the view's GTK allocation and scale it
 * to physical pixels, while listing and creating rest on the helpers shared with the window
 * service.
 */
#include "shell/services/webview_service.hpp"

#include "shell/services/service_args.hpp"
#include "shell/services/window_support.hpp"
#include "shell/webkit_window.hpp"

namespace ovra::shell {

void WebviewService::declare(ModuleCommands& commands) {
  // The page API names the web view by `label`; here it is its window's label.
  const auto geometry = [&commands](std::string_view command, Json (*answer)(const GtkAllocation&, int scale)) {
    // The handler outlives this function, so it copies the plain function pointer; commands is
    // captured by reference only for registering here.
    commands.on(command, [answer](AppHandle& app, CommandCall& call) {
      auto target = target_window(app, call);
      if (!target) return call.responder.reject(target.error());
      GtkWidget* view = GTK_WIDGET((*target)->view());
      GtkAllocation area{};
      gtk_widget_get_allocation(view, &area);
      // Allocations are in logical pixels: a width of 800 at scale 2 is answered as 1600.
      call.responder.resolve(answer(area, gtk_widget_get_scale_factor(view)));
    });
  };
  geometry("webview_position",
           [](const GtkAllocation& a, int scale) { return position_json(a.x * scale, a.y * scale); });
  geometry("webview_size",
           [](const GtkAllocation& a, int scale) { return size_json(a.width * scale, a.height * scale); });

  commands.on("get_all_webviews", [](AppHandle& app, CommandCall& call) {
    Json views = Json::array();
    // Labels without a window at the moment are left out.
    for (const auto& label : known_window_labels()) {
      if (app.window(label)) views.push_back({{"label", label}, {"windowLabel", label}});
    }
    call.responder.resolve(views);
  });
  commands.on("create_webview_window", [](AppHandle& app, CommandCall& call) { create_window_for(app, call); });
  // The release build has no developer tools (WebKit's developer extras are off).
  commands.unsupported({"internal_toggle_devtools"});
}

std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebviewService>(); }

}  // namespace ovra::shell
