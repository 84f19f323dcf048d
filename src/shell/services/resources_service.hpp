// "plugin:resources|close": releases a resource a page holds by id.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_resources_service();

}  // namespace ovra::shell
