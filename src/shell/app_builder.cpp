/*
 * Gathers state, services, commands and a setup step, then moves them into one WebKitApplication.
 * A successful build leaves the builder emptied, so it serves for one application.
 */
#include <gtk/gtk.h>

#include "shell/application.hpp"
#include "shell/webkit_application.hpp"

namespace ovra::shell {

AppBuilder::AppBuilder() = default;

AppBuilder& AppBuilder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

// A second call replaces the earlier step, whereas services accumulate.
AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Result<std::unique_ptr<Application>> AppBuilder::build(ShellContext context) {
  // Must precede gtk_init_check, which opens the display with the backends allowed by then.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the X11 display");
  auto app = std::make_unique<WebKitApplication>(std::move(context), std::move(state_), std::move(services_),
                                                 std::move(setup_), std::move(commands_));
  // Runs once the application owns the services, state and commands moved into it above.
  app->set_up_services();
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace ovra::shell
