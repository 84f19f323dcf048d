/*
 * Turns GTK geometry into the JSON the pages read, and a page's options into a new window. Callers
 * of position_json and size_json scale the values first; monitor_json does so itself.
 * create_window_for runs the whole creation: window_options_of checks the arguments, the
 * application builds the window, and the call is answered once on each path.
 */
#include "shell/services/window_support.hpp"

#include "shell/services/service_args.hpp"

namespace ovra::shell {

Json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }
Json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }

// Expects a monitor that is not null. A monitor of 1920 by 1080 logical pixels at scale 2 is
// reported as 3840 by 2160 with scaleFactor 2.0; the work area, which leaves out panels and docks,
// is scaled alike.
Json monitor_json(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? Json(model) : Json(nullptr)},
          {"position", position_json(area.x * scale, area.y * scale)},
          {"size", size_json(area.width * scale, area.height * scale)},
          {"workArea",
           {{"position", position_json(work.x * scale, work.y * scale)},
            {"size", size_json(work.width * scale, work.height * scale)}}},
          {"scaleFactor", static_cast<double>(scale)}};
}

const std::vector<std::string>& known_window_labels() {
  static const std::vector<std::string> labels = {"main", "input-textarea", "listening-popup", "loading-spinner",
                                                  "response-popup"};
  return labels;
}

Result<WindowOptions> window_options_of(const CommandCall& call) {
  const Json& args = call.args();
  const auto options = args.find("options");
  if (options == args.end() || !options->is_object()) {
    return invalid_args(call, "options", "expected the window's options");
  }
  const Json& o = *options;
  WindowOptions result;
  try {
    // The label is the one required entry: at throws when it is missing, while value falls back to
    // its default. Either throws on a wrong type, and the catch below turns that into an
    // invalid-arguments error.
    result.label = o.at("label").get<std::string>();
    std::string url = o.value("url", "index.html");
    // Only pages of our own origin load in our windows.
    if (url.find(':') != std::string::npos || url.starts_with("//")) {
      return invalid_args(call, "options", "url must be a page of the application");
    }
    // "/index.html" becomes "index.html". One slash is enough to strip, as a leading "//" was
    // refused above.
    if (url.starts_with("/")) url.erase(0, 1);
    result.url = url;
    result.title = o.value("title", "");
    // Sizes are read as doubles so that a page may send fractions; 800.5 is cut to 800.
    result.width = static_cast<int>(o.value("width", 800.0));
    result.height = static_cast<int>(o.value("height", 600.0));
    result.min_width = static_cast<int>(o.value("minWidth", 0.0));
    result.min_height = static_cast<int>(o.value("minHeight", 0.0));
    // A position counts only when both coordinates are given; x alone leaves has_position false.
    result.has_position = o.contains("x") && o.contains("y");
    result.x = static_cast<int>(o.value("x", 0.0));
    result.y = static_cast<int>(o.value("y", 0.0));
    result.transparent = o.value("transparent", false);
    result.decorations = o.value("decorations", true);
    result.shadow = o.value("shadow", true);
    result.resizable = o.value("resizable", true);
    result.always_on_top = o.value("alwaysOnTop", false);
    result.skip_taskbar = o.value("skipTaskbar", false);
    result.focus = o.value("focus", true);
    result.visible = o.value("visible", true);
  } catch (const Json::exception& error) {
    return invalid_args(call, "options", error.what());
  }
  if (result.label.empty()) return invalid_args(call, "options", "label must not be empty");
  return result;
}

void create_window_for(AppHandle& app, CommandCall& call) {
  auto options = window_options_of(call);
  if (!options) return call.responder.reject(options.error());
  auto created = app.create_window(*options);
  if (created) {
    call.responder.resolve(nullptr);
  } else {
    call.responder.reject(created.error());
  }
}

}  // namespace ovra::shell
