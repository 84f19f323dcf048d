// "plugin:image|…": images held by id for menus and tray icons, which pages do not build here.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_image_service();

}  // namespace ovra::shell
