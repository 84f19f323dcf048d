/*
 * Classes a page as local or remote from its parsed URL; one that does not parse counts as remote.
 */
#include "context/page_origin.hpp"

#include "url/url.hpp"

namespace ovra::context {

PageOrigin origin_of_page(std::string_view page_url) {
  const auto url = parse_url(page_url);
  if (url && url->scheme == "ovra" && url->host == "localhost" && !url->port) return PageOrigin::local_page();
  return PageOrigin::remote_page(std::string(page_url));
}

}  // namespace ovra::context
