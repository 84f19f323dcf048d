#include "shell/services/screenshots_service.hpp"

#include <string>
#include <system_error>

#include "platform/x11_screen.hpp"
#include "platform/xdg_paths.hpp"

namespace ovra::shell {
namespace {

namespace fs = std::filesystem;

Result<fs::path> ready_folder(const ScreenshotsService::Folder& folder) {
  auto dir = folder();
  if (!dir) return fail("Failed to get screenshot directory: no home folder");
  std::error_code error;
  fs::create_directories(*dir, error);
  if (error) return fail("Failed to create screenshot directory: " + error.message());
  return *dir;
}

// Writes the picture as `<stem>.png` in the folder; answers the file's path.
Result<std::string> save(const ScreenshotsService::Folder& folder, const std::string& stem,
                         const Result<platform::RgbImage>& image) {
  if (!image) return fail("Failed to capture screenshot: " + image.error());
  auto dir = ready_folder(folder);
  if (!dir) return Error{dir.error()};
  const fs::path file = *dir / (stem + ".png");
  if (auto written = platform::write_png(file, *image); !written) {
    return fail("Failed to save screenshot: " + written.error());
  }
  return file.string();
}

Result<std::string> monitor_screenshot(const ScreenshotsService::Folder& folder, std::int64_t id) {
  auto monitors = platform::list_monitors();
  if (!monitors) return fail("Failed to list monitors: " + monitors.error());
  if (id < 0 || static_cast<std::size_t>(id) >= monitors->size()) {
    return fail("monitor " + std::to_string(id) + " not found");
  }
  const auto& m = (*monitors)[static_cast<std::size_t>(id)];
  return save(folder, "monitor-" + std::to_string(id), platform::capture_area(m.x, m.y, m.width, m.height));
}

Json monitors_json(const std::vector<platform::MonitorArea>& monitors) {
  Json list = Json::array();
  for (std::size_t id = 0; id < monitors.size(); ++id) {
    const auto& m = monitors[id];
    list.push_back({{"id", id},
                    {"name", m.name},
                    {"x", m.x},
                    {"y", m.y},
                    {"width", m.width},
                    {"height", m.height},
                    {"isPrimary", m.primary}});
  }
  return list;
}

Json windows_json(const std::vector<platform::TopLevelWindow>& windows) {
  Json list = Json::array();
  for (const auto& w : windows) {
    list.push_back({{"id", w.id},
                    {"title", w.title},
                    {"appName", w.app_name},
                    {"x", w.x},
                    {"y", w.y},
                    {"width", w.width},
                    {"height", w.height}});
  }
  return list;
}

void answer(const Responder& responder, const Result<std::string>& path) {
  if (path) {
    responder.resolve(*path);
  } else {
    responder.reject(path.error());
  }
}

// Removes our own files only: "monitor-<n>.png" and "window-<n>.png".
Result<void> remove_files(const ScreenshotsService::Folder& folder, const std::string& only) {
  auto dir = folder();
  if (!dir) return fail("Failed to get screenshot directory: no home folder");
  std::error_code error;
  if (!only.empty()) {
    fs::remove(*dir / only, error);
  } else if (fs::is_directory(*dir, error)) {
    for (const auto& entry : fs::directory_iterator(*dir, error)) {
      const std::string name = entry.path().filename().string();
      const bool ours = (name.starts_with("monitor-") || name.starts_with("window-")) && name.ends_with(".png");
      if (ours) fs::remove(entry.path(), error);
      if (error) break;
    }
  }
  if (error) return fail("Failed to remove screenshot: " + error.message());
  return {};
}

}  // namespace

ScreenshotsService::ScreenshotsService(Folder folder) : commands_("screenshots"), folder_(std::move(folder)) {
  // Capturing and encoding take tens of milliseconds: they run on the worker pool.
  const auto later = [this](CommandCall& call, auto work) {
    app_->spawn([responder = call.responder, work = std::move(work)] { work(responder); });
  };
  const auto with_id = [](CommandCall& call, auto then) {
    auto id = integer_argument(call, "id");
    if (!id) return call.responder.reject(id.error());
    then(*id);
  };
  const auto removal = [this](const Responder& responder, const std::string& only) {
    auto removed = remove_files(folder_, only);
    if (removed) {
      responder.resolve(nullptr);
    } else {
      responder.reject(removed.error());
    }
  };

  commands_
      .on("get_screenshotable_monitors",
          [=](CommandCall& call, const GrantedScopes&) {
            later(call, [](const Responder& responder) {
              auto monitors = platform::list_monitors();
              if (!monitors) return responder.reject("Failed to list monitors: " + monitors.error());
              responder.resolve(monitors_json(*monitors));
            });
          })
      .on("get_monitor_screenshot",
          [=, this](CommandCall& call, const GrantedScopes&) {
            with_id(call, [&](std::int64_t id) {
              later(call, [folder = folder_, id](const Responder& responder) {
                answer(responder, monitor_screenshot(folder, id));
              });
            });
          })
      .on("get_screenshotable_windows",
          [=](CommandCall& call, const GrantedScopes&) {
            later(call, [](const Responder& responder) {
              auto windows = platform::list_windows();
              if (!windows) return responder.reject("Failed to list windows: " + windows.error());
              responder.resolve(windows_json(*windows));
            });
          })
      .on("get_window_screenshot",
          [=, this](CommandCall& call, const GrantedScopes&) {
            with_id(call, [&](std::int64_t id) {
              later(call, [folder = folder_, id](const Responder& responder) {
                answer(responder, save(folder, "window-" + std::to_string(id),
                                       platform::capture_window(static_cast<unsigned long>(id))));
              });
            });
          })
      .on("remove_monitor_screenshot",
          [=](CommandCall& call, const GrantedScopes&) {
            with_id(call, [&](std::int64_t id) { removal(call.responder, "monitor-" + std::to_string(id) + ".png"); });
          })
      .on("remove_window_screenshot",
          [=](CommandCall& call, const GrantedScopes&) {
            with_id(call, [&](std::int64_t id) { removal(call.responder, "window-" + std::to_string(id) + ".png"); });
          })
      .on("clear_screenshots", [=](CommandCall& call, const GrantedScopes&) { removal(call.responder, ""); });
}

bool ScreenshotsService::handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) {
  return commands_.run(command, call, scopes);
}

std::unique_ptr<Service> make_screenshots_service() {
  return std::make_unique<ScreenshotsService>([] { return platform::screenshot_dir(); });
}

}  // namespace ovra::shell
