// "plugin:menu|…": menus built by pages; the host's only menu is its tray menu.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_menu_service();

}  // namespace ovra::shell
