/*
 * Makes the service that stands in for page-built menus. The factory hands the service name and
 * the fixed list of menu commands to UnsupportedService and does nothing else: no menu is built,
 * no toolkit is called and no state is kept here. What a call to one of these commands is answered
 * is decided in that class, so this code only settles which names belong to the list.
 */
#include "shell/services/menu_service.hpp"

#include "shell/services/unsupported_service.hpp"

namespace ovra::shell {

// Borderless windows have no menu bar, and the tray menu is the host's own.
std::unique_ptr<Service> make_menu_service() {
  // The vector type is written out because make_unique forwards its arguments and cannot deduce a
  // type from a bare braced list. The elements are views of string literals, which live as long as
  // the program, so they stay valid however long the service is kept; a view of a temporary string
  // put in this list would dangle.
  return std::make_unique<UnsupportedService>("menu", std::vector<std::string_view>{"new",
                                                                                    "append",
                                                                                    "prepend",
                                                                                    "insert",
                                                                                    "remove",
                                                                                    "remove_at",
                                                                                    "items",
                                                                                    "get",
                                                                                    "popup",
                                                                                    "create_default",
                                                                                    "set_as_app_menu",
                                                                                    "set_as_window_menu",
                                                                                    "text",
                                                                                    "set_text",
                                                                                    "is_enabled",
                                                                                    "set_enabled",
                                                                                    "set_accelerator",
                                                                                    "set_as_windows_menu_for_nsapp",
                                                                                    "set_as_help_menu_for_nsapp",
                                                                                    "is_checked",
                                                                                    "set_checked",
                                                                                    "set_icon"});
}

}  // namespace ovra::shell
