#include "app/run.hpp"

#include <cstdio>
#include <exception>

#include "app/command_table.hpp"
#include "app/context_thread.hpp"
#include "app/shell_context.hpp"
#include "desktop/analytics.hpp"
#include "desktop/single_instance_service.hpp"
#include "shell/application.hpp"
#include "shell/services/http_service.hpp"

namespace ovra::app {

int run() {
  try {
    desktop::start_analytics();

    shell::AppBuilder builder;
    builder.service(shell::make_http_service());
    builder.service(std::make_unique<desktop::SingleInstanceService>());
    builder.setup([](shell::AppHandle&) -> Result<void> { return {}; });
    builder.commands(invoke_handler);
    auto context = build_context_on_thread(
        [] { return context::build_app_context(context::EmbeddedAssetTable::built_in()); });

    auto app = builder.build(shell_context_from(context));
    if (!app) {
      std::fprintf(stderr, "running the application failed: %s\n", app.error().c_str());
      return 101;
    }
    return (*app)->run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 101;
  }
}

}  // namespace ovra::app
