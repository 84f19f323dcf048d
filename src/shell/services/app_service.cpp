#include "shell/services/app_service.hpp"

#include "build_settings.hpp"

namespace ovra::shell {
namespace {

class AppService final : public Service {
 public:
  std::string_view name() const override { return "app"; }

  void declare(ModuleCommands& commands) override {
    const auto fixed = [&commands](std::string_view command, Json value) {
      commands.on(command,
                  [value = std::move(value)](AppHandle&, CommandCall& call) { call.responder.resolve(value); });
    };
    fixed("name", "Ovra Desktop AI");
    fixed("version", "0.1.0");
    fixed("identifier", std::string(build::identifier));
    fixed("shell_version", "ovra-shell 0.1.0");
    // Not started from an installer bundle that the shell knows of.
    fixed("bundle_type", nullptr);
    // Application-level events (a back button, a reopen) do not occur on this desktop, so a
    // listener is accepted and never called.
    fixed("register_listener", nullptr);
    fixed("remove_listener", nullptr);
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace ovra::shell
