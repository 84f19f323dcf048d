/*
 * Answers page calls for tray icons through an UnsupportedService named "tray": the commands
 * listed here are declared as unsupported, so none of them builds an icon.
 */
#include "shell/services/tray_service.hpp"

#include "shell/services/unsupported_service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_tray_service() {
  return std::make_unique<UnsupportedService>(
      "tray", std::vector<std::string_view>{"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                                            "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                                            "set_show_menu_on_left_click"});
}

}  // namespace ovra::shell
