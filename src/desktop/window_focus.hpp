#pragma once

#include <string_view>

#include "shell/app_handle.hpp"

namespace ovra::desktop {

// Shows, focuses and restores a window, when it exists. Main thread.
void bring_forward(shell::AppHandle& app, std::string_view label);

}  // namespace ovra::desktop
