// The scope values a capability grants a call, as the services that check URLs read them.
#pragma once

#include <vector>

#include "base/json.hpp"

namespace ovra {

// Allowed and denied scope values of one scope (JSON objects such as {"url": "https://x/*"}).
struct ScopeValues {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// The scopes that travel with a granted call: the command scopes its grant entries name,
// and the global scope of the service's manifest.
struct GrantedScopes {
  std::vector<ScopeValues> command;
  ScopeValues global;
};

}  // namespace ovra
