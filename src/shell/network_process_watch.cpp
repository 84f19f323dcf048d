#include "shell/network_process_watch.hpp"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "base/callback_guard.hpp"

namespace ovra::shell {
namespace {

namespace fs = std::filesystem;

// The kernel keeps 15 characters of a command's name.
constexpr std::string_view network_process_name = "WebKitNetworkPr";

bool is_network_process(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  return std::getline(comm, name) && name == network_process_name;
}

// WebKit starts its helpers from whichever of our threads asks: each thread lists its own children.
std::optional<pid_t> find_network_process() {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) {
      if (is_network_process(pid)) return pid;
    }
  }
  return std::nullopt;
}

}  // namespace

void NetworkProcessWatch::arm() {
  if (source_) return;
  // WebKit may run without one for a long time after the last one died: a look at most each second.
  const gint64 now = g_get_monotonic_time();
  if (looked_at_ && now - *looked_at_ < G_USEC_PER_SEC) return;
  looked_at_ = now;
  const auto pid = find_network_process();
  if (!pid) return;
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
  // The number may have been taken by another process between the look-up and the open.
  if (!fd || !is_network_process(*pid)) return;
  process_fd_ = std::move(fd);
  source_.reset(g_unix_fd_source_new(process_fd_.get(), G_IO_IN));
  g_source_set_callback(source_.get(), G_SOURCE_FUNC(&NetworkProcessWatch::on_end), this, nullptr);
  g_source_attach(source_.get(), nullptr);
}

void NetworkProcessWatch::disarm() {
  source_.reset();
  process_fd_.reset();
}

gboolean NetworkProcessWatch::on_end(int, GIOCondition, gpointer self) {
  auto* watch = static_cast<NetworkProcessWatch*>(self);
  watch->disarm();
  guard_callback("handling the end of the network process", [&] { watch->ended_(); });
  return G_SOURCE_REMOVE;
}

}  // namespace ovra::shell
