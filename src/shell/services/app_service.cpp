#include "shell/services/app_service.hpp"

#include "build_settings.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {
namespace {

class AppService final : public Service {
 public:
  AppService() : commands_("app") {
    const auto fixed = [this](std::string command, Json value) {
      commands_.on(std::move(command), [value = std::move(value)](CommandCall& call, const GrantedScopes&) {
        call.responder.resolve(value);
      });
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

  std::string_view name() const override { return "app"; }
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override {
    return commands_.run(command, call, scopes);
  }

 private:
  CommandMap commands_;
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace ovra::shell
