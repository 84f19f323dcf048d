// "plugin:fs|…": the pages' file access. No path is granted to pages, so every path is refused.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_fs_service();

}  // namespace ovra::shell
