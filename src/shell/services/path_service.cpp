/*
 * Answers pages' questions about standard folders and edits paths as text. A folder number is
 * checked, turned into a BaseDirectory and looked up in the environment, GLib or the platform
 * helpers, and an optional rest is joined on. The other commands read their arguments and call the
 * free functions, which do not check that a path exists. Those functions share the trailing-slash
 * and normalization helpers, so "/a/b/" and "/a/b" give the same answers.
 */
#include "shell/services/path_service.hpp"

#include <glib.h>

#include <cstdlib>

#include "build_settings.hpp"
#include "platform/xdg_paths.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {
namespace {

namespace fs = std::filesystem;

// Unset, empty and relative values all count as absent, so a folder taken from the environment is
// absolute.
std::optional<fs::path> from_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home() { return from_env("HOME"); }

// With HOME=/home/u and XDG_CACHE_HOME unset, the cache folder is /home/u/.cache; an absolute
// XDG_CACHE_HOME replaces it entirely, even when there is no HOME.
std::optional<fs::path> under_home(const char* env, const char* fallback) {
  if (auto set = from_env(env)) return set;
  if (auto h = home()) return *h / fallback;
  return std::nullopt;
}

std::optional<fs::path> special(GUserDirectory kind) {
  // GLib owns this string and returns null for a folder that is not configured; the path made from
  // it is a copy.
  const char* dir = g_get_user_special_dir(kind);
  return dir ? std::optional<fs::path>(dir) : std::nullopt;
}

// Passes a missing base through as missing. `rest` must be relative, because the path operator /
// drops the base when its right side is absolute.
std::optional<fs::path> below(std::optional<fs::path> base, const fs::path& rest) {
  return base ? std::optional<fs::path>(*base / rest) : std::nullopt;
}

std::optional<fs::path> executable_folder() {
  std::error_code error;
  // Linux keeps a link to the running program here, so the folder does not depend on the working
  // directory or on how the program was started.
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? std::nullopt : std::optional<fs::path>(exe.parent_path());
}

// Stops at one character so that the root survives: "/a//" becomes "/a", and "//" becomes "/".
std::string strip_trailing_separator(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

Result<std::vector<std::string>> paths_arg(const CommandCall& call) {
  const Json& args = call.args();
  const auto list = args.find("paths");
  if (list == args.end() || !list->is_array()) return invalid_args(call, "paths", "expected a list of strings");
  std::vector<std::string> paths;
  for (const auto& path : *list) {
    if (!path.is_string()) return invalid_args(call, "paths", "expected a list of strings");
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

void answer(const Responder& responder, const Result<std::string>& value) {
  if (value) {
    responder.resolve(*value);
  } else {
    responder.reject(value.error());
  }
}

class PathService final : public Service {
 public:
  std::string_view name() const override { return "path"; }

  void declare(ModuleCommands& commands) override {
    commands.on("resolve_directory", [](AppHandle&, CommandCall& call) {
      auto number = integer_argument(call, "directory");
      if (!number) return call.responder.reject(number.error());
      auto rest = optional_text_argument(call, "path");
      if (!rest) return call.responder.reject(rest.error());
      // The enumerators run without gaps from 1 to 23, so these bounds make the cast below valid.
      // An enumerator added after template_dir needs the upper bound moved.
      if (*number < 1 || *number > static_cast<int>(BaseDirectory::template_dir)) {
        return call.responder.reject(invalid_args(call, "directory", "unknown base directory").message);
      }
      auto dir = base_directory(static_cast<BaseDirectory>(*number));
      if (!dir) return call.responder.reject("unknown path: the system names no such folder");
      // Joining keeps an absolute rest under the folder: "/home/u" with "/x" gives "/home/u/x".
      // With no rest the folder is returned as it was found, without normalization.
      call.responder.resolve(*rest && !(*rest)->empty() ? join_paths({dir->string(), **rest}) : dir->string());
    });
    // The helper refers to `commands` only while declare runs; the stored handler carries just the
    // function pointer.
    const auto on_paths = [&commands](std::string_view command, std::string (*run)(const std::vector<std::string>&)) {
      commands.on(command, [run](AppHandle&, CommandCall& call) {
        auto paths = paths_arg(call);
        if (!paths) return call.responder.reject(paths.error());
        call.responder.resolve(run(*paths));
      });
    };
    on_paths("join", &join_paths);
    on_paths("resolve", &resolve_paths);
    const auto on_path = [&commands](std::string_view command, auto run) {
      commands.on(command, [run](AppHandle&, CommandCall& call) {
        auto path = text_argument(call, "path");
        if (!path) return call.responder.reject(path.error());
        run(call, *path);
      });
    };
    on_path("normalize",
            [](CommandCall& call, const std::string& path) { call.responder.resolve(normalize_path(path)); });
    on_path("dirname", [](CommandCall& call, const std::string& path) { answer(call.responder, path_dirname(path)); });
    on_path("extname", [](CommandCall& call, const std::string& path) { answer(call.responder, path_extname(path)); });
    on_path("is_absolute",
            [](CommandCall& call, const std::string& path) { call.responder.resolve(fs::path(path).is_absolute()); });
    on_path("basename", [](CommandCall& call, const std::string& path) {
      auto ext = optional_text_argument(call, "ext");
      if (!ext) return call.responder.reject(ext.error());
      answer(call.responder, path_basename(path, *ext));
    });
  }
};

}  // namespace

std::optional<fs::path> base_directory(BaseDirectory directory) {
  const std::string id(build::identifier);
  // Shared by cache and app_cache, so both follow XDG_CACHE_HOME.
  const auto cache = [] { return under_home("XDG_CACHE_HOME", ".cache"); };
  switch (directory) {
    case BaseDirectory::audio:
      return special(G_USER_DIRECTORY_MUSIC);
    case BaseDirectory::cache:
      return cache();
    case BaseDirectory::config:
      return platform::config_home();
    case BaseDirectory::data:
    case BaseDirectory::local_data:
      return platform::data_home();
    case BaseDirectory::document:
      return special(G_USER_DIRECTORY_DOCUMENTS);
    case BaseDirectory::download:
      return special(G_USER_DIRECTORY_DOWNLOAD);
    case BaseDirectory::picture:
      return special(G_USER_DIRECTORY_PICTURES);
    case BaseDirectory::public_dir:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case BaseDirectory::video:
      return special(G_USER_DIRECTORY_VIDEOS);
    case BaseDirectory::desktop:
      return special(G_USER_DIRECTORY_DESKTOP);
    case BaseDirectory::template_dir:
      return special(G_USER_DIRECTORY_TEMPLATES);
    case BaseDirectory::resource:
      return executable_folder();
    case BaseDirectory::temp:
      return fs::path(g_get_tmp_dir());
    case BaseDirectory::app_config:
      return below(platform::config_home(), id);
    case BaseDirectory::app_data:
    case BaseDirectory::app_local_data:
      return platform::app_data_dir();
    case BaseDirectory::app_cache:
      return below(cache(), id);
    case BaseDirectory::app_log:
      return below(platform::app_data_dir(), "logs");
    case BaseDirectory::executable:
      return under_home("XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::font:
      return below(platform::data_home(), "fonts");
    case BaseDirectory::home:
      return home();
    case BaseDirectory::runtime:
      return from_env("XDG_RUNTIME_DIR");
  }
  // Reached only by a value outside the enumerators, as each of them has a case that returns.
  return std::nullopt;
}

// Works on the text alone: "a/./b/../c/" becomes "a/c". Symbolic links are not followed, so
// "link/.." vanishes wherever the link points. The empty path means the current folder, ".".
std::string normalize_path(const std::string& path) {
  if (path.empty()) return ".";
  // The standard normal form can end in a slash, as "a/b/.." gives "a/", so stripping has to come
  // after it.
  std::string normal = strip_trailing_separator(fs::path(path).lexically_normal().string());
  return normal.empty() ? "." : normal;
}

// The first non-empty part keeps its root, and later ones lose theirs: "", "/a", "/b" gives
// "/a/b". With no non-empty part the result is ".".
std::string join_paths(const std::vector<std::string>& paths) {
  fs::path joined;
  for (const auto& part : paths) {
    if (part.empty()) continue;
    // A later absolute part does not replace what came before: "a" + "/b" is "a/b".
    joined = joined.empty() ? fs::path(part) : joined / fs::path(part).relative_path();
  }
  return normalize_path(joined.string());
}

// Reads the parts like successive changes of folder: "/a", "b", "/c", "../d" ends at "/d". With no
// non-empty part it names the working folder.
std::string resolve_paths(const std::vector<std::string>& paths) {
  fs::path resolved;
  for (const auto& part : paths) {
    if (!part.empty()) resolved /= part;  // an absolute part starts afresh
  }
  if (!resolved.is_absolute()) {
    std::error_code error;
    resolved = fs::current_path(error) / resolved;
  }
  return normalize_path(resolved.string());
}

Result<std::string> path_dirname(const std::string& path) {
  // Without stripping, the parent of "/a/b/" would be "/a/b" instead of "/a".
  const fs::path p(strip_trailing_separator(path));
  // The standard library calls "/" its own parent, so the root needs its own test; a bare name
  // such as "a" has no parent and fails too.
  if (!p.has_parent_path() || p == p.root_path()) return fail("Couldn't get the parent directory of " + path);
  return p.parent_path().string();
}

Result<std::string> path_basename(const std::string& path, const std::optional<std::string>& ext) {
  std::string name = fs::path(strip_trailing_separator(path)).filename().string();
  if (name.empty() || name == "/") return fail("Couldn't get the basename of " + path);
  if (ext && !ext->empty()) {
    // The extension may come with or without its dot: "txt" and ".txt" both turn "report.txt" into
    // "report".
    const std::string suffix = ext->front() == '.' ? *ext : "." + *ext;
    // The name must be longer than the suffix, so a file called just ".txt" keeps its name instead
    // of becoming empty.
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  }
  return name;
}

Result<std::string> path_extname(const std::string& path) {
  const fs::path name = fs::path(strip_trailing_separator(path)).filename();
  const std::string ext = name.extension().string();
  // Rejects both no extension and a lone dot: ".bashrc" and "a." fail, while "a.tar.gz" gives
  // "gz".
  if (ext.size() < 2) return fail("Couldn't get the extension of " + path);
  return ext.substr(1);
}

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace ovra::shell
