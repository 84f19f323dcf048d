// The HTTP service as the application registers it, without the libsoup types of its class.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

// System proxy settings and system CA store; see shell/services/http_service.hpp.
std::unique_ptr<Service> make_http_service();

}  // namespace ovra::shell
