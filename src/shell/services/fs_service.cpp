#include "shell/services/fs_service.hpp"

#include <array>

#include "shell/services/service_args.hpp"

namespace ovra::shell {
namespace {

// The path a call names, as given; raw-byte writes carry none that we can see.
std::string named_path(const CommandCall& call) {
  const Json& args = call.args();
  for (const char* key : {"path", "fromPath", "oldPath"}) {
    const auto it = args.find(key);
    if (it != args.end()) return it->is_string() ? it->get<std::string>() : it->dump();
  }
  return {};
}

class FsService final : public Service {
 public:
  std::string_view name() const override { return "fs"; }

  void declare(ModuleCommands& commands) override {
    constexpr std::array<const char*, 13> by_path = {
        "copy_file",      "create",    "exists",         "mkdir",
        "read_dir",       "read_file", "read_text_file", "read_text_file_lines",
        "remove",         "rename",    "truncate",       "write_file",
        "write_text_file"};
    for (const char* command : by_path) {
      commands.on(command, [](AppHandle&, CommandCall& call) {
        const std::string path = named_path(call);
        call.responder.reject(path.empty() ? "forbidden path" : "forbidden path: " + path);
      });
    }
    // Resources come only from opening a file, which no path allows.
    for (const char* command : {"ftruncate", "write", "read_text_file_lines_next"}) {
      commands.on(command, [](AppHandle&, CommandCall& call) { reject_unknown_resource(call); });
    }
  }
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace ovra::shell
