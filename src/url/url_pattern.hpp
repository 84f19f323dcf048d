// The part of the WHATWG URL Pattern standard that scope patterns use: a constructor string
// ("https://host/*", "mailto:*") whose components hold literal text and "*" wildcards.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "url/url.hpp"

namespace ovra {

class UrlPattern {
 public:
  // Refuses the pattern syntax beyond "*" (named groups, regular expressions, modifiers).
  // A query or fragment that the text leaves out or empty, and a path left out, empty or "/",
  // match anything.
  static Result<UrlPattern> create(std::string_view text);

  bool test(const UrlRecord& url) const;

 private:
  enum Component { protocol, username, password, hostname, port, pathname, search, hash, count };
  std::array<std::string, count> components_;
};

}  // namespace ovra
