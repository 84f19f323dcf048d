// "plugin:tray|…": tray icons built by pages; the host's one tray icon is its own.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_tray_service();

}  // namespace ovra::shell
