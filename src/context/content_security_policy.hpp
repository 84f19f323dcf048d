// The content-security policy sent with every page.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ovra::context {

// Directive name → sources, in the order configured.
using PolicyDirectives = std::vector<std::pair<std::string, std::vector<std::string>>>;

PolicyDirectives content_security_policy();
// The standard text form: "name src src; name src".
std::string policy_text(const PolicyDirectives& directives);

}  // namespace ovra::context
