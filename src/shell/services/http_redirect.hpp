// Following a redirect by hand, so that every hop passes the scope check.
#pragma once

#include <string_view>

#include "shell/services/http_client_config.hpp"

namespace ovra::shell {

bool is_redirect_status(unsigned status);

// The request of the next hop: `location` resolved against the current URL, normalized and
// admitted by the scope. 303, and 301/302 after a POST, go on as a GET without a body; a hop to
// another origin leaves the credential headers behind.
Result<HttpRequestSpec> redirect_request(const HttpRequestSpec& current, unsigned status, std::string_view location,
                                         const GrantedScopes& scopes);

}  // namespace ovra::shell
