// Whether a URL lies within the scope values granted to a call: the HTTP service's fetch targets
// and the URL-opening service's links.
#pragma once

#include <string>
#include <string_view>

#include "base/granted_scopes.hpp"

namespace ovra {

// Allowed when an allowed value's pattern matches the URL and no denied one does. A value is a
// pattern text or an object whose "url" member holds one. A denied value that is no valid
// pattern refuses every URL; an allowed one admits none. `normalized` is the output of
// normalize_url.
bool scope_admits_url(const GrantedScopes& scopes, const std::string& normalized);

// The error of a request refused by the scope.
std::string url_not_allowed_message(std::string_view url);

}  // namespace ovra
