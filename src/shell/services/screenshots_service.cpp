/*
 * Lists monitors and windows, saves pictures of them as PNG files and removes those files again. A
 * capture goes through a portal on Wayland or straight from the X server for monitors, and through
 * capture_window for windows; the save functions then write it to the screenshot folder and answer
 * its path. File names come from the ids, and removal rebuilds the same names, so the two must
 * change together. The listing and capture commands run on the worker pool.
 */
#include "shell/services/screenshots_service.hpp"

#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "platform/desktop_session.hpp"
#include "platform/portal_screenshot.hpp"
#include "platform/x11_screen.hpp"
#include "platform/xdg_paths.hpp"
#include "shell/command_args.hpp"

namespace ovra::shell {
namespace {

namespace fs = std::filesystem;

// Creates the folder on demand, parents included; one that exists already is no error. Removal
// asks for the folder directly instead, so it never creates one.
Result<fs::path> ready_folder(const ScreenshotsService::Folder& folder) {
  auto dir = folder();
  if (!dir) return fail("Failed to get screenshot directory: no home folder");
  std::error_code error;
  fs::create_directories(*dir, error);
  if (error) return fail("Failed to create screenshot directory: " + error.message());
  return *dir;
}

// Writes the picture as `<stem>.png` in the folder with `write`; answers the file's path.
Result<std::string> save(const ScreenshotsService::Folder& folder, const std::string& stem,
                         const std::function<Result<void>(const fs::path&)>& write) {
  auto dir = ready_folder(folder);
  if (!dir) return Error{dir.error()};
  // The stem depends only on the kind and id, so a second picture of monitor 0 goes to the same
  // "monitor-0.png".
  const fs::path file = *dir / (stem + ".png");
  if (auto written = write(file); !written) return fail("Failed to save screenshot: " + written.error());
  return file.string();
}

Result<std::string> save(const ScreenshotsService::Folder& folder, const std::string& stem,
                         const Result<platform::RgbImage>& image) {
  // A failed capture is reported before the folder is looked up or created.
  if (!image) return fail("Failed to capture screenshot: " + image.error());
  return save(folder, stem, [&image](const fs::path& file) { return platform::write_png(file, *image); });
}

Result<std::string> save_portal_picture(const ScreenshotsService::Folder& folder, const std::string& stem,
                                        Result<platform::PortalPicture> picture) {
  if (!picture) return fail("Failed to capture screenshot: " + picture.error());
  return save(folder, stem, [&picture](const fs::path& file) {
    // The portal's answer is either a PNG file, which is moved into place without encoding it
    // again, or pixels, which are encoded here.
    return picture->png ? picture->png->move_to(file) : platform::write_png(file, picture->image);
  });
}

// Encoded while the X server's pixels are held: a copy of a whole monitor costs more than the
// encoding itself on a busy machine.
Result<std::string> save_x11_area(const ScreenshotsService::Folder& folder, const std::string& stem,
                                  const platform::MonitorArea& m) {
  // Carries the file's result out of the callback, which keeps two failures apart: a failed read
  // is reported as a capture error, a failed save with its own message.
  std::optional<Result<std::string>> saved;
  auto read = platform::read_screen_area(m.x, m.y, m.width, m.height, [&](const platform::PixelRows& rows) {
    saved = save(folder, stem, [&rows](const fs::path& file) { return platform::write_png(file, rows); });
  });
  if (!read) return fail("Failed to capture screenshot: " + read.error());
  // Relies on read_screen_area having run the callback before it reports success; otherwise
  // `saved` would be empty here.
  return std::move(*saved);
}

Result<std::string> monitor_screenshot(const ScreenshotsService::Folder& folder, std::int64_t id) {
  auto monitors = platform::list_monitors();
  if (!monitors) return fail("Failed to list monitors: " + monitors.error());
  // An id is a position in the list just read: with two monitors, 0 and 1 are found and 2 is not.
  // The sign is tested first, because the cast to an unsigned type would turn a negative id into a
  // huge one.
  if (id < 0 || static_cast<std::size_t>(id) >= monitors->size()) {
    return fail("monitor " + std::to_string(id) + " not found");
  }
  const auto& m = (*monitors)[static_cast<std::size_t>(id)];
  const std::string stem = "monitor-" + std::to_string(id);
  // Under XWayland the root window holds only X11 clients' pixels, and often none at all.
  if (platform::wayland_session())
    return save_portal_picture(folder, stem, platform::portal_capture_monitor(m, *monitors));
  return save_x11_area(folder, stem, m);
}

Json monitors_json(const std::vector<platform::MonitorArea>& monitors) {
  Json list = Json::array();
  for (std::size_t id = 0; id < monitors.size(); ++id) {
    const auto& m = monitors[id];
    // The position is the id that monitor_screenshot indexes with, so it holds only while the
    // monitors keep their order; pages should list again after a change.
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
    // Unlike a monitor's, this id is the window's own and goes back unchanged to capture_window.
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

void answer_saved(const Responder& responder, const Result<std::string>& path) {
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
  // An empty name means all of our pictures, as clear_screenshots asks. Removing a single file
  // that is already gone counts as success.
  if (!only.empty()) {
    fs::remove(*dir / only, error);
  } else if (fs::is_directory(*dir, error)) {
    for (const auto& entry : fs::directory_iterator(*dir, error)) {
      const std::string name = entry.path().filename().string();
      const bool ours = (name.starts_with("monitor-") || name.starts_with("window-")) && name.ends_with(".png");
      if (ours) fs::remove(entry.path(), error);
      // Stops at the first failure, because the next successful removal would clear the error code
      // and hide it. Files removed before that stay removed.
      if (error) break;
    }
  }
  if (error) return fail("Failed to remove screenshot: " + error.message());
  return {};
}

}  // namespace

ScreenshotsService::ScreenshotsService(Folder folder) : folder_(std::move(folder)) {}

void ScreenshotsService::declare(ModuleCommands& commands) {
  // Shared by the commands that take an id: a bad one is rejected here and `then` does not run. It
  // calls `then` before returning, which is why the callers' inner lambdas may capture by
  // reference.
  const auto with_id = [](CommandCall& call, auto then) {
    auto id = integer_argument(call, "id");
    if (!id) return call.responder.reject(id.error());
    then(*id);
  };
  // Holds its own copy of the folder function, so the removal handlers do not need this service
  // object.
  const auto removal = [folder = folder_](const Responder& responder, const std::string& only) {
    auto removed = remove_files(folder, only);
    if (removed) {
      responder.resolve(nullptr);
    } else {
      responder.reject(removed.error());
    }
  };
  // Capturing and encoding take tens of milliseconds: they run on the worker pool.
  using enum CommandMode;
  commands
      .on(
          "get_screenshotable_monitors",
          [](AppHandle&, CommandCall& call) {
            auto monitors = platform::list_monitors();
            if (!monitors) return call.responder.reject("Failed to list monitors: " + monitors.error());
            call.responder.resolve(monitors_json(*monitors));
          },
          async)
      .on(
          "get_monitor_screenshot",
          [=, folder = folder_](AppHandle&, CommandCall& call) {
            with_id(call, [&](std::int64_t id) { answer_saved(call.responder, monitor_screenshot(folder, id)); });
          },
          async)
      .on(
          "get_screenshotable_windows",
          [](AppHandle&, CommandCall& call) {
            auto windows = platform::list_windows();
            if (!windows) return call.responder.reject("Failed to list windows: " + windows.error());
            call.responder.resolve(windows_json(*windows));
          },
          async)
      .on(
          "get_window_screenshot",
          [=, folder = folder_](AppHandle&, CommandCall& call) {
            with_id(call, [&](std::int64_t id) {
              // The window is captured while the arguments are evaluated, so this is the save
              // overload that takes a finished picture or its error.
              answer_saved(call.responder, save(folder, "window-" + std::to_string(id),
                                                platform::capture_window(static_cast<unsigned long>(id))));
            });
          },
          async)
      .on("remove_monitor_screenshot",
          [=](AppHandle&, CommandCall& call) {
            with_id(call, [&](std::int64_t id) { removal(call.responder, "monitor-" + std::to_string(id) + ".png"); });
          })
      .on("remove_window_screenshot",
          [=](AppHandle&, CommandCall& call) {
            with_id(call, [&](std::int64_t id) { removal(call.responder, "window-" + std::to_string(id) + ".png"); });
          })
      .on("clear_screenshots", [=](AppHandle&, CommandCall& call) { removal(call.responder, ""); });
}

std::unique_ptr<Service> make_screenshots_service() {
  // The folder is looked up on each request, not fixed when the service is made.
  return std::make_unique<ScreenshotsService>([] { return platform::screenshot_dir(); });
}

}  // namespace ovra::shell
