#include "shell/network_process_watch.hpp"

#include <glib-unix.h>
#include <sys/syscall.h>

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
// While the web process has no network process: how often the pages are nudged and the children
// looked at. The web process hears of the end within a few milliseconds, longer under load.
constexpr guint replacement_look_ms = 20;
// A web process that never connects again (it has no page left to serve) is not waited for past
// this: the calls under way are failed then, and the next page call looks for a network process.
constexpr int most_replacement_looks = 500;

// A process that has ended but is not yet reaped keeps its name: it is no replacement.
bool is_running_network_process(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream comm(dir + "/comm");
  std::string name;
  if (!std::getline(comm, name) || name != network_process_name) return false;
  std::ifstream stat(dir + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "pid (comm) state ...": the name is ours, so it holds no ")".
  const auto state_at = line.find(") ");
  return state_at != std::string::npos && state_at + 2 < line.size() && line[state_at + 2] != 'Z';
}

// WebKit starts its helpers from whichever of our threads asks: each thread lists its own children.
std::optional<pid_t> find_network_process() {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) {
      if (is_running_network_process(pid)) return pid;
    }
  }
  return std::nullopt;
}

}  // namespace

void NetworkProcessWatch::arm() {
  if (source_ || replacement_) return;
  // WebKit may run without one for a long time after start: a look at most each second.
  const gint64 now = g_get_monotonic_time();
  if (looked_at_ && now - *looked_at_ < G_USEC_PER_SEC) return;
  looked_at_ = now;
  if (const auto pid = find_network_process()) watch(*pid);
}

bool NetworkProcessWatch::watch(pid_t pid) {
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  // The number may have been taken by another process between the look-up and the open.
  if (!fd || !is_running_network_process(pid)) return false;
  process_fd_ = std::move(fd);
  source_.reset(g_unix_fd_source_new(process_fd_.get(), G_IO_IN));
  g_source_set_callback(source_.get(), G_SOURCE_FUNC(&NetworkProcessWatch::on_end), this, nullptr);
  g_source_attach(source_.get(), nullptr);
  return true;
}

gboolean NetworkProcessWatch::on_end(int, GIOCondition, gpointer self) {
  auto* watch = static_cast<NetworkProcessWatch*>(self);
  watch->source_.reset();
  watch->process_fd_.reset();
  watch->replacement_.reset(g_timeout_source_new(replacement_look_ms));
  g_source_set_callback(watch->replacement_.get(), &NetworkProcessWatch::on_replacement_look, watch, nullptr);
  g_source_attach(watch->replacement_.get(), nullptr);
  guard_callback("handling the end of the network process", [&] {
    watch->hooks_.ended();
    watch->hooks_.nudge();
  });
  return G_SOURCE_REMOVE;
}

gboolean NetworkProcessWatch::on_replacement_look(gpointer self) {
  auto* watch = static_cast<NetworkProcessWatch*>(self);
  const auto pid = find_network_process();
  if ((!pid || !watch->watch(*pid)) && ++watch->replacement_looks_ < most_replacement_looks) {
    guard_callback("asking the pages for a new network process", [&] { watch->hooks_.nudge(); });
    return G_SOURCE_CONTINUE;
  }
  watch->replacement_looks_ = 0;
  watch->replacement_.reset();
  guard_callback("handling the new network process", [&] { watch->hooks_.replaced(); });
  return G_SOURCE_REMOVE;
}

}  // namespace ovra::shell
