/*
 * Opens links in the user's default programs and reveals files in the file manager. A link is
 * normalized, checked against the scheme list and the caller's granted scopes, and only then
 * handed to the launcher. A reveal first checks its paths, then asks the file manager over D-Bus
 * on another thread, and falls back to the launcher with the parent folder.
 */
#include "shell/services/opener_service.hpp"

#include <gio/gio.h>

#include <array>
#include <filesystem>

#include "shell/gobject_ptr.hpp"
#include "shell/services/launch_context.hpp"
#include "shell/services/service_args.hpp"
#include "url/url.hpp"
#include "url/url_scope.hpp"

namespace ovra::shell {
namespace {

Result<std::string> checked_url(const std::string& url, const GrantedScopes& scopes) {
  // A URL our parser cannot read (file:, javascript: with odd text, garbage) is refused alike.
  auto normalized = normalize_url(url);
  // A failed normalization becomes a failed record, so the test below covers both steps and reads
  // the normalized text only when it exists.
  auto record = normalized ? parse_url(*normalized) : Result<UrlRecord>(Error{normalized.error()});
  if (!record || !is_openable_scheme(record->scheme) || !scope_admits_url(scopes, *normalized)) {
    return fail(url_not_allowed_message(url));
  }
  // The launcher gets the very text the checks ran on, not the page's spelling.
  return *normalized;
}

// The paths to reveal: `paths` (a list) or `path` (one).
Result<std::vector<std::string>> reveal_paths(const CommandCall& call) {
  const Json& args = call.args();
  std::vector<std::string> paths;
  // A list in `paths` wins; if it is absent or not a list, `path` is required.
  if (const auto list = args.find("paths"); list != args.end() && list->is_array()) {
    for (const auto& path : *list) {
      if (!path.is_string()) return invalid_args(call, "paths", "expected a list of strings");
      paths.push_back(path.get<std::string>());
    }
  } else {
    auto path = text_argument(call, "path");
    if (!path) return Error{path.error()};
    paths.push_back(*path);
  }
  if (paths.empty()) return invalid_args(call, "paths", "no path given");
  for (const auto& path : paths) {
    std::error_code error;
    // The error-code form of exists does not throw, and a path that cannot be examined counts as
    // missing. One bad path refuses the whole request.
    if (!std::filesystem::path(path).is_absolute() || !std::filesystem::exists(path, error)) {
      return fail("path does not exist: " + path);
    }
  }
  return paths;
}

std::string file_uri(const std::string& path) {
  // GLib makes URIs from absolute paths only and returns null otherwise, which becomes an empty
  // string here.
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : std::string();
}

// The file manager's own "show these items" call; false when none answers on the session bus.
bool show_in_file_manager(const std::vector<std::string>& paths) {
  GErrorSlot error;
  auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return false;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) g_variant_builder_add(&uris, "s", file_uri(path).c_str());
  GErrorSlot call_error;
  // "(ass)" is a list of strings followed by one string, the startup id, left empty. The call
  // takes over the builder's contents and waits at most 5000 ms; an error or a timeout gives
  // false, so the caller can fall back.
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, call_error.out());
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

// The match is exact and case-sensitive: "https" passes, "HTTPS" does not.
bool is_openable_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 4> schemes = {"http", "https", "mailto", "tel"};
  for (auto allowed : schemes) {
    if (scheme == allowed) return true;
  }
  return false;
}

Result<void> launch_default_program(const std::string& uri, const platform::LaunchEnvironment& environment) {
  GErrorSlot error;
  // The temporary context lives until this whole expression ends, so it outlasts the launch call.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), session_launch_context(environment).get(), error.out())) {
    return fail(std::string("Failed to open ") + uri + ": " + error.message());
  }
  return {};
}

OpenerService::OpenerService(Launcher launch) : launch_(std::move(launch)) {}

// The open_url handler keeps a pointer to this service, so the service must outlive the registered
// commands. The reveal handler carries its own copy of the launcher.
void OpenerService::declare(ModuleCommands& commands) {
  commands
      .on("open_url",
          [this](AppHandle&, CommandCall& call) {
            auto url = text_argument(call, "url");
            if (!url) return call.responder.reject(url.error());
            auto with = optional_text_argument(call, "with");
            if (!with) return call.responder.reject(with.error());
            if (*with) return call.responder.reject(not_supported_message("opener", "open_url with a chosen program"));
            auto checked = checked_url(*url, call.scopes);
            if (!checked) return call.responder.reject(checked.error());
            auto launched = launch_(*checked);
            if (launched) {
              call.responder.resolve(nullptr);
            } else {
              call.responder.reject(launched.error());
            }
          })
      .on("reveal_item_in_dir", [launch = launch_](AppHandle& app, CommandCall& call) {
        auto paths = reveal_paths(call);
        if (!paths) return call.responder.reject(paths.error());
        // The bus call may wait for the file manager to start: off the main thread.
        app.spawn([paths = std::move(*paths), launch, responder = call.responder] {
          if (show_in_file_manager(paths)) return responder.resolve(nullptr);
          // Only the first path counts here: for "/home/u/a.txt" the folder "/home/u" opens, with
          // nothing selected in it.
          auto opened = launch(file_uri(std::filesystem::path(paths.front()).parent_path().string()));
          if (opened) {
            responder.resolve(nullptr);
          } else {
            responder.reject(opened.error());
          }
        });
      });
}

std::unique_ptr<Service> make_opener_service(platform::LaunchEnvironment environment) {
  return std::make_unique<OpenerService>([environment = std::move(environment)](const std::string& uri) {
    return launch_default_program(uri, environment);
  });
}

}  // namespace ovra::shell
