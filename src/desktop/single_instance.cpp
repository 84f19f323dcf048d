#include "desktop/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <thread>
#include <utility>

#include "base/callback_guard.hpp"
#include "base/unique_fd.hpp"
#include "build_settings.hpp"
#include "desktop/single_instance_message.hpp"
#include "platform/glib_handles.hpp"
#include "platform/xdg_paths.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;

// The running instance may have taken the lock but not be listening yet.
constexpr int kConnectAttempts = 20;
constexpr std::chrono::milliseconds kConnectPause{50};

// A watch on the default main context, removed with its owner.
class FdWatch {
 public:
  FdWatch(int fd, GUnixFDSourceFunc on_ready, gpointer data)
      : source_(g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR))) {
    g_source_set_callback(source_.get(), G_SOURCE_FUNC(on_ready), data, nullptr);
    g_source_attach(source_.get(), nullptr);
  }

 private:
  platform::GSourcePtr source_;
};

std::string errno_text() { return std::strerror(errno); }

std::string base_name() { return std::string(build::identifier); }
std::string lock_name() { return base_name() + "-sim.lock"; }
std::string socket_name() { return base_name() + "-sic.sock"; }

// Both names in `dir` are free, or a lock file and a socket of this user. Anything else there
// (root's, after a run under sudo that kept the folder) cannot serve, and every launch must
// come to the same answer.
bool names_are_ours(const fs::path& dir) {
  for (const auto& [name, type] : {std::pair<std::string, mode_t>{lock_name(), S_IFREG}, {socket_name(), S_IFSOCK}}) {
    struct stat info {};
    if (::lstat((dir / name).c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if ((info.st_mode & S_IFMT) != type || info.st_uid != ::geteuid()) return false;
  }
  return true;
}

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return fail("Single-instance socket path is too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// This launch as the running instance will see it.
SecondLaunch current_launch() {
  SecondLaunch launch;
  std::error_code error;
  launch.cwd = fs::current_path(error).string();
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(in, arg, '\0')) launch.args.push_back(arg);
  return launch;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// A held lock always means a live instance (the lock dies with its process), so once it
// has not answered after the retries, this launch just ends.
void hand_over(const sockaddr_un& address) {
  const std::string message = encode_handover(current_launch());
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) break;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      if (send_all(fd.get(), message)) return;
      break;
    }
    if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR) break;
    std::this_thread::sleep_for(kConnectPause);
  }
  std::fprintf(stderr, "Another instance is running but did not take this launch: %s\n", errno_text().c_str());
}

}  // namespace

bool peer_is_heard(uid_t peer_uid) { return peer_uid == ::geteuid(); }

struct SingleInstance::State {
  struct Connection {
    Connection(State* owner_state, UniqueFd socket)
        : owner(owner_state), fd(std::move(socket)), watch(fd.get(), &State::on_readable, this) {}

    State* owner;
    UniqueFd fd;
    std::string received;
    FdWatch watch;
  };

  SingleInstance::Callback on_second_instance;
  UniqueFd lock;
  fs::path socket_path;
  UniqueFd listener;
  std::optional<FdWatch> listen_watch;
  std::list<Connection> connections;

  ~State() {
    connections.clear();
    listen_watch.reset();
    if (listener) ::unlink(socket_path.c_str());
  }

  static gboolean on_incoming(int, GIOCondition, gpointer data) {
    guard_callback("accepting a second launch", [&] { static_cast<State*>(data)->accept_all(); });
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_readable(int, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    guard_callback("reading a second launch", [&] { connection->owner->read_from(*connection); });
    return G_SOURCE_CONTINUE;  // a finished connection has already removed its watch
  }

  void accept_all() {
    for (;;) {
      UniqueFd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd) return;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !peer_is_heard(peer.uid)) {
        continue;  // closed unread
      }
      connections.emplace_back(this, std::move(fd));
    }
  }

  void read_from(Connection& connection) {
    char chunk[4096];
    for (;;) {
      const ssize_t count = ::read(connection.fd.get(), chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (count > 0) connection.received.append(chunk, static_cast<std::size_t>(count));
      DecodedHandover decoded = decode_handover(connection.received);
      if (decoded.state == DecodedHandover::State::incomplete && count > 0) continue;
      close(connection);
      if (decoded.state == DecodedHandover::State::complete) deliver(std::move(decoded.launch));
      return;
    }
  }

  void close(const Connection& connection) {
    connections.remove_if([&](const Connection& c) { return &c == &connection; });
  }

  void deliver(SecondLaunch launch) {
    guard_callback("Second-instance handler failed",
                   [&] { on_second_instance(std::move(launch.args), std::move(launch.cwd)); });
  }
};

SingleInstance::SingleInstance(std::unique_ptr<State> state) : state_(std::move(state)) {}
SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() = default;

namespace {

// A folder of this user's own inside `base`, made when missing.
Result<fs::path> private_folder(const fs::path& base) {
  const fs::path own = base / (base_name() + "-" + std::to_string(::geteuid()));
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("Failed to create runtime folder " + own.string() + ": " + errno_text());
  }
  struct stat info {};
  if (::lstat(own.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    return fail("Runtime folder " + own.string() + " is not private to this user");
  }
  if (!names_are_ours(own)) return fail("Single-instance files in " + own.string() + " belong to another user");
  return own;
}

}  // namespace

Result<fs::path> SingleInstance::folder() {
  const fs::path base = platform::runtime_dir();
  if (g_mkdir_with_parents(base.c_str(), 0700) != 0) {
    return fail("Failed to create runtime folder " + base.string() + ": " + errno_text());
  }
  struct stat info {};
  if (::stat(base.c_str(), &info) != 0)
    return fail("Failed to read runtime folder " + base.string() + ": " + errno_text());
  // Where no lock can be made, every launch would run: a private folder in the temporary folder
  // serves instead, and every launch comes to the same answer.
  if (::access(base.c_str(), W_OK | X_OK) != 0) {
    const std::string why = errno_text();
    std::error_code error;
    const fs::path writable = fs::temp_directory_path(error);
    if (error || writable == base) return fail("Runtime folder " + base.string() + " is not writable: " + why);
    auto own = private_folder(writable);
    if (own)
      std::fprintf(stderr, "Runtime folder %s is not writable (%s); using %s\n", base.c_str(), why.c_str(),
                   own->c_str());
    return own;
  }
  // A shared folder (the temporary folder when there is no runtime folder), or our own with the
  // names taken by another user: a private folder of our own inside it serves instead.
  if (info.st_uid == ::geteuid()) {
    if (names_are_ours(base)) return base;
    auto own = private_folder(base);
    if (own)
      std::fprintf(stderr, "Single-instance files in %s belong to another user; using %s\n", base.c_str(),
                   own->c_str());
    return own;
  }
  return private_folder(base);
}

Result<std::optional<SingleInstance>> SingleInstance::acquire(Callback on_second_instance) {
  auto dir = folder();
  if (!dir) return fail(dir.error());
  auto address = socket_address(*dir / socket_name());
  if (!address) return fail(address.error());

  const fs::path lock_path = *dir / lock_name();
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail("Failed to open single-instance lock " + lock_path.string() + ": " + errno_text());
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail("Failed to lock " + lock_path.string() + ": " + errno_text());
    hand_over(*address);
    return std::optional<SingleInstance>();
  }

  auto state = std::make_unique<State>();
  state->on_second_instance = std::move(on_second_instance);
  state->lock = std::move(lock);
  state->socket_path = address->sun_path;
  // Under the lock a socket file can only be left over from an instance that has ended.
  ::unlink(address->sun_path);
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return fail("Failed to create single-instance socket " + state->socket_path.string() + ": " + errno_text());
  }
  state->listener = std::move(listener);
  ::chmod(address->sun_path, 0600);
  if (::listen(state->listener.get(), 16) != 0) {
    return fail("Failed to listen on " + state->socket_path.string() + ": " + errno_text());
  }
  state->listen_watch.emplace(state->listener.get(), &State::on_incoming, state.get());
  return std::optional<SingleInstance>(SingleInstance(std::move(state)));
}

}  // namespace ovra::desktop
