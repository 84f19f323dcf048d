#include "context/content_security_policy.hpp"

#include "build_settings.hpp"

namespace ovra::context {

PolicyDirectives content_security_policy() {
  namespace origin = build::origin;
  auto s = [](std::string_view text) { return std::string(text); };
  return {
      {"connect-src",
       {"'self'", "data:", "ipc:", "http://ipc.localhost", s(origin::gemini), s(origin::openai), s(origin::anthropic),
        s(origin::openrouter), s(origin::elevenlabs), s(origin::groq), s(origin::aiGateway), s(origin::modelHub),
        s(origin::modelHubFiles), s(origin::modelHubFilesUs)}},
      // No local-file protocol exists, so neither "asset:" source is admitted.
      {"default-src", {"'self'", "blob:"}},
      {"font-src", {"'self'", s(origin::fontFiles)}},
      {"img-src", {"'self'", "data:", "blob:", s(origin::images)}},
      // No inline script: no page needs one, and the popup renders model output.
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'", s(origin::fontStyles)}},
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
