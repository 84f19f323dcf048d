#include "shell/services/resources_service.hpp"

#include "shell/services/service_args.hpp"

namespace ovra::shell {
namespace {

// No service here hands pages a shared resource id (the HTTP service keeps its own request
// ids), so every id is unknown.
class ResourcesService final : public Service {
 public:
  std::string_view name() const override { return "resources"; }
  void declare(ModuleCommands& commands) override {
    commands.on("close", [](AppHandle&, CommandCall& call) { reject_unknown_resource(call); });
  }
};

}  // namespace

std::unique_ptr<Service> make_resources_service() { return std::make_unique<ResourcesService>(); }

}  // namespace ovra::shell
