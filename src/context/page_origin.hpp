// Where a calling page comes from: local (served by the host under the app origin) or remote.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace ovra::context {

inline constexpr std::string_view app_origin = "ovra://localhost";

struct PageOrigin {
  bool local = false;
  std::string url;  // the page URL, for a remote page

  static PageOrigin local_page() { return PageOrigin{true, {}}; }
  static PageOrigin remote_page(std::string url) { return PageOrigin{false, std::move(url)}; }
};

// Local exactly when the URL has the app origin: scheme "ovra", host "localhost", no port.
PageOrigin origin_of_page(std::string_view page_url);

}  // namespace ovra::context
