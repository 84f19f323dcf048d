// "plugin:app|…": the application's name, version and identity.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

std::unique_ptr<Service> make_app_service();

}  // namespace ovra::shell
