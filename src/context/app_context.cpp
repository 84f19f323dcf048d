#include "context/app_context.hpp"

#include <stdexcept>

#include "build_settings.hpp"

namespace ovra::context {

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

AppContext build_app_context(EmbeddedAssetTable assets) {
  auto authority = build_command_authority();
  if (!authority) throw std::runtime_error("the command authority could not be built: " + authority.error());
  AppContext context{
      .product_name = std::string(product_name),
      .version = std::string(version),
      .identifier = std::string(build::identifier),
      .main_window = main_window_definition(),
      .policy = content_security_policy(),
      .authority = std::make_shared<const CommandAuthority>(std::move(*authority)),
      .assets = assets,
      .page_scripts = {page_api_script()},
  };
  return context;
}

}  // namespace ovra::context
