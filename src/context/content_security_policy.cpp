#include "context/content_security_policy.hpp"

#include <initializer_list>
#include <span>
#include <string_view>

#include "build_settings.hpp"

namespace ovra::context {

namespace {

// A directive's own sources, then the outside origins that the hosts file admits to it.
std::vector<std::string> sources(std::initializer_list<std::string_view> own,
                                 std::span<const std::string_view> outside) {
  std::vector<std::string> all(own.begin(), own.end());
  all.insert(all.end(), outside.begin(), outside.end());
  return all;
}

}  // namespace

PolicyDirectives content_security_policy() {
  namespace admitted = build::admitted;
  return {
      {"connect-src", sources({"'self'", "data:", "ipc:", "http://ipc.localhost"}, admitted::connect_src)},
      // No local-file protocol exists, so neither "asset:" source is admitted.
      {"default-src", {"'self'", "blob:"}},
      {"font-src", sources({"'self'"}, admitted::font_src)},
      {"img-src", sources({"'self'", "data:", "blob:"}, admitted::img_src)},
      // No inline script: no page needs one, and the popup renders model output.
      {"script-src", {"'self'"}},
      {"style-src", sources({"'self'", "'unsafe-inline'"}, admitted::style_src)},
  };
}

std::string policy_text(const PolicyDirectives& directives) {
  std::string text;
  for (const auto& [name, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& source : sources) text += " " + source;
  }
  return text;
}

}  // namespace ovra::context
