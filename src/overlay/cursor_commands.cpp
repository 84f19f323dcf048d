/*
 * Answers page commands that read the pointer or switch the system cursors for a recording. Each
 * command resolves or rejects its call exactly once, passing the error text of a failed step to
 * the page.
 */
#include "overlay/cursor_commands.hpp"

#include <filesystem>
#include <system_error>

#include "overlay/pointer_reader.hpp"
#include "overlay/recording_cursors.hpp"

namespace ovra::overlay {

void get_cursor_position(shell::AppHandle&, shell::CommandCall& call) {
  auto position = read_pointer();
  if (!position) return call.responder.reject(position.error());
  call.responder.resolve(Json{{"x", position->x}, {"y", position->y}});
}

void start_recording_mode(shell::AppHandle&, shell::CommandCall& call) {
  std::error_code error;
  // On Linux this link leads to the running executable, wherever it was started from. The
  // error_code overload reports failure without throwing.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return call.responder.reject("Failed to get exe path: " + error.message());
  if (!exe.has_parent_path()) return call.responder.reject("Failed to get exe directory");
  // The cursors are looked up from the executable's directory: /opt/app/bin/tool gives
  // /opt/app/bin.
  auto set = set_recording_cursors(exe.parent_path());
  if (!set) return call.responder.reject(set.error());
  call.responder.resolve(nullptr);
}

void stop_recording_mode(shell::AppHandle&, shell::CommandCall& call) {
  auto restored = restore_system_cursors();
  if (!restored) return call.responder.reject(restored.error());
  call.responder.resolve(nullptr);
}

}  // namespace ovra::overlay
