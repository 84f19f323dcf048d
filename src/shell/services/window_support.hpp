// What the window and web-view services share: GTK windows and monitors reported in the
// physical pixels the pages work in, and windows built at a page's request.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::shell {

Json position_json(int x, int y);
Json size_json(int width, int height);
// {name, position, size, workArea: {position, size}, scaleFactor}
Json monitor_json(GdkMonitor* monitor);

// The labels of the windows this program builds, the ones that may call services.
const std::vector<std::string>& known_window_labels();

// A new window's options from a page's {options: {label, url, title, width, ...}}.
Result<WindowOptions> window_options_of(const CommandCall& call);
// Builds the window the call asks for and answers the call.
void create_window_for(AppHandle& app, CommandCall& call);

}  // namespace ovra::shell
