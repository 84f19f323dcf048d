#include "shell/services/resources_service.hpp"

#include "shell/services/service_args.hpp"

namespace ovra::shell {
namespace {

// No service here hands pages a shared resource id (the HTTP service keeps its own request
// ids), so every id is unknown.
class ResourcesService final : public Service {
 public:
  ResourcesService() : commands_("resources") {
    commands_.on("close", [](CommandCall& call, const GrantedScopes&) { reject_unknown_resource(call); });
  }

  std::string_view name() const override { return "resources"; }
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override {
    return commands_.run(command, call, scopes);
  }

 private:
  CommandMap commands_;
};

}  // namespace

std::unique_ptr<Service> make_resources_service() { return std::make_unique<ResourcesService>(); }

}  // namespace ovra::shell
