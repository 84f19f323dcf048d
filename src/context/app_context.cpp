/*
 * Gathers the start-up data for the shell into one value: the main window, the policy text, the
 * page script and the build's switches, plus two callbacks. The asset callback turns a request
 * path into a decompressed page file; the access callback turns a command call into its scopes or
 * a refusal. Both capture by value, so they do not depend on locals of the function that builds
 * them.
 */
#include "context/app_context.hpp"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "build_settings.hpp"
#include "context/command_authority.hpp"
#include "context/content_security_policy.hpp"
#include "context/page_origin.hpp"

namespace ovra::context {
namespace {

// The test build records from WebKit's mock microphone, except where a test plays a machine that
// has none; a release build never has the mock.
bool mock_microphone_wanted() {
  // The variable's presence alone counts: even an empty value turns the mock off. When the build
  // constant is false, the environment is not read.
  return build::mock_capture_devices && std::getenv("OVRA_TEST_NO_MOCK_CAPTURE") == nullptr;
}

}  // namespace

shell::WindowOptions main_window_definition() {
  shell::WindowOptions window;
  window.label = "main";
  window.url = "index.html";
  window.title = "Ovra";
  window.width = 800;
  window.height = 1000;
  window.min_width = 600;
  window.min_height = 650;
  window.transparent = true;
  window.decorations = false;
  window.shadow = false;
  window.resizable = true;
  window.visible = true;
  window.focus = true;
  return window;
}

shell::ShellContext build_app_context(EmbeddedAssetTable assets) {
  auto built = build_command_authority();
  if (!built) throw std::runtime_error("the command authority could not be built: " + built.error());
  // Shared ownership lets copies of the access callback use one authority and keeps it alive as
  // long as one of them exists.
  auto authority = std::make_shared<const CommandAuthority>(std::move(*built));
  return shell::ShellContext{
      .identifier = std::string(build::identifier),
      .main_window = main_window_definition(),
      .content_security_policy = policy_text(content_security_policy()),
      .assets = [assets](std::string_view path) -> Result<shell::Asset> {
        auto asset = assets.resolve(path);
        if (!asset) return fail(asset.error());
        return shell::Asset{std::move(asset->path), std::move(asset->body), std::string(asset->content_type),
                            asset->is_html};
      },
      .access = [authority](const std::string& command, const std::string& window_label,
                            const std::string& page_url) -> std::optional<GrantedScopes> {
        // Every window holds one web view under the window's own label.
        auto entries = authority->resolve_access(command, window_label, window_label, origin_of_page(page_url));
        // Nothing means refused; a granted call that carries no scopes still returns a value, with
        // empty scopes.
        if (!entries) return std::nullopt;
        return authority->granted_scopes(command, *entries);
      },
      .page_scripts = {std::string(page_api_script())},
      .mock_capture_devices = mock_microphone_wanted(),
      .count_live_views = build::counts_live_views,
      .trace_frame_renewals = build::traces_frame_renewals,
  };
}

}  // namespace ovra::context
