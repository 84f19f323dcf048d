/*
 * Checks that one instance runs for each user and that a later launch hands it its folder and
 * arguments. Apart from the message and peer checks, the tests use real locks, sockets and forked
 * children. Usually the parent holds the instance and a child makes the second launch, whose data
 * arrives once run_until dispatches the main context. The fixture points XDG_RUNTIME_DIR at a
 * temporary folder before anything is acquired, so parent and children meet there. Tests that need
 * a second user are skipped unless they run as root.
 */
#include "desktop/single_instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "build_settings.hpp"
#include "desktop/single_instance_message.hpp"
#include "desktop_test_env.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

const std::string kName(build::identifier);

// Runs `body` in a child process, whose exit code is its result.
pid_t spawn(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit skips the destructors of the parent's objects and the exit handlers, so the child does
  // not clean up folders that the parent still uses. A failed expectation in a child would not
  // reach the parent either, which is why bodies return a different code for each failure.
  if (pid == 0) ::_exit(body());
  return pid;
}

// Waits for the child to end. A child killed by a signal gives -1, which no exit code can be. Call
// it once for each child, as a second wait finds nothing to collect.
int exit_code(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Dispatches the default main context until `done`, with a guard against a hang.
void run_until(const std::function<bool()>& done) {
  // Each iteration blocks until some source is ready, so the timer also serves to wake the loop.
  // Giving up is not reported here; the caller's next check fails instead.
  bool gave_up = false;
  const guint guard = g_timeout_add_seconds(
      30,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up);
  while (!done() && !gave_up) g_main_context_iteration(nullptr, TRUE);
  // A guard that has fired was already removed by its own return value, so only a pending one is
  // removed here.
  if (!gave_up) g_source_remove(guard);
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  // The kernel ends each argument with a NUL, so splitting there keeps spaces and empty arguments.
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

// In a child: a second launch from `cwd`; 0 when it was told to end.
int second_launch(const fs::path& cwd) {
  // 2 means the folder could not be entered, 1 that the launch failed or became the first instance
  // itself. The handler is empty because a launch that is told to end receives nothing.
  if (::chdir(cwd.c_str()) != 0) return 2;
  auto outcome = SingleInstance::acquire([](std::vector<std::string>, std::string) {});
  return outcome.ok() && !outcome->has_value() ? 0 : 1;
}

// In a child: `folder` read-only for this process, as a read-only mount (root writes anywhere
// else) or without write permission.
bool make_read_only(const fs::path& folder) {
  // Taking away the write permission is enough for a normal user, but root ignores it and needs
  // the mount.
  if (::geteuid() != 0) return ::chmod(folder.c_str(), 0500) == 0;
  // The order matters: a mount namespace of its own, then private propagation so that nothing
  // reaches the rest of the system, then the folder bound onto itself, since only a mount can be
  // made read-only. It all goes away with the processes in the namespace.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Throws when it does not get the instance, because it has to return one. The handler writes to
  // this fixture's launches, so the instance must not outlive the fixture.
  SingleInstance first() {
    auto outcome = SingleInstance::acquire([this](std::vector<std::string> args, std::string cwd) {
      launches.push_back({std::move(args), std::move(cwd)});
    });
    if (!outcome.ok()) ADD_FAILURE() << outcome.error();
    if (!outcome.ok() || !outcome->has_value()) throw std::runtime_error("not the first instance");
    return std::move(**outcome);
  }

  fs::path socket_path() const { return runtime.path() / (kName + "-sic.sock"); }
  fs::path lock_path() const { return runtime.path() / (kName + "-sim.lock"); }

  TempDir runtime;
  // Uses runtime's path, so it has to be declared after it. Members are destroyed in reverse
  // order, which ends this one while the folder's object still exists.
  ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime.path().string()};
  TempDir elsewhere;
  std::vector<SecondLaunch> launches;
};

TEST(SingleInstanceMessageTest, CarriesFolderAndArgumentsAfterTheTag) {
  const SecondLaunch launch{{"/usr/lib/ovra/ovra", "--flag1", "--flag2"}, "/home/u"};
  const std::string data = "/home/u|/usr/lib/ovra/ovra|--flag1|--flag2";
  const std::string message = encode_handover(launch);
  // The tag 1542 is 0x0606, lowest byte first, so 06 06 00 00. The length counts the closing NUL:
  // 42 characters of data give 43, which fits one byte and leaves three zeros. The explicit count
  // of 4 keeps the zeros in the string.
  EXPECT_EQ(message,
            std::string("\x06\x06\0\0", 4) + static_cast<char>(data.size() + 1) + std::string(3, '\0') + data + '\0');

  const DecodedHandover decoded = decode_handover(message);
  ASSERT_EQ(decoded.state, DecodedHandover::State::complete);
  EXPECT_EQ(decoded.launch, launch);
  // A stream can deliver a message in pieces, so every shorter beginning must ask for more and not
  // count as malformed.
  for (std::size_t size = 0; size < message.size(); ++size) {
    EXPECT_EQ(decode_handover(message.substr(0, size)).state, DecodedHandover::State::incomplete) << size;
  }
}

TEST(SingleInstanceMessageTest, RefusesMalformedMessages) {
  const auto header = [](std::uint32_t tag, std::uint32_t length) {
    std::string out;
    for (std::uint32_t value : {tag, length}) {
      // Writes the lowest byte first on any machine, to match the layout of the real messages.
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
    }
    return out;
  };
  // Each message breaks one rule. The right length for "a|b|c" is 6 with its NUL, so the strings
  // are built with explicit sizes that keep it. The one that is too large carries no data: the
  // header alone must be enough to refuse it.
  const std::string cases[] = {
      header(1543, 6) + std::string("a|b|c\0", 6),   // another tag
      header(1542, 0),                               // no data
      header(1542, handover_data_limit + 1),         // too large
      header(1542, 5) + "a|b|c",                     // no terminating NUL
      header(1542, 6) + std::string("a|b|c\0x", 7),  // more than announced
  };
  for (const std::string& message : cases) {
    EXPECT_EQ(decode_handover(message).state, DecodedHandover::State::invalid);
  }
}

TEST(SingleInstancePeerTest, HearsOnlyTheSameUser) {
  EXPECT_TRUE(peer_is_heard(::geteuid()));
  EXPECT_FALSE(peer_is_heard(::geteuid() + 1));
  // Root is no exception: an instance of a normal user does not listen to it.
  if (::geteuid() != 0) {
    EXPECT_FALSE(peer_is_heard(0));
  }
}

TEST_F(SingleInstanceTest, SecondLaunchHandsOverFolderAndArguments) {
  // A socket file left behind by an instance that has ended.
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path().c_str());
    // Binding creates the socket file, and closing the socket leaves it behind. The name is then
    // taken though nobody listens, so the first instance has to replace the file.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  SingleInstance instance = first();

  // The child has ended before the main context runs, so the hand-over cannot depend on an answer
  // from the instance; its message waits in the socket.
  EXPECT_EQ(exit_code(spawn([&] { return second_launch(elsewhere.path()); })), 0);
  run_until([&] { return !launches.empty(); });
  ASSERT_EQ(launches.size(), 1u);
  // The child reports its folder with links resolved, hence the canonical path.
  EXPECT_EQ(launches[0].cwd, fs::canonical(elsewhere.path()).string());
  // A forked child keeps its parent's command line, so this process's own arguments are what the
  // launch sent.
  EXPECT_EQ(launches[0].args, own_arguments());
}

TEST_F(SingleInstanceTest, EndingTheInstanceFreesTheLockAndTheSocket) {
  { SingleInstance instance = first(); }
  EXPECT_FALSE(fs::exists(socket_path()));
  // Works within the same process only if the destructor released the lock as well as removing the
  // socket file.
  SingleInstance again = first();
  EXPECT_TRUE(fs::exists(socket_path()));
}

TEST_F(SingleInstanceTest, SecondLaunchEndsWhenTheInstanceDoesNotAnswer) {
  // The lock is held, but nothing listens.
  const int lock = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A flock belongs to the open file, not to the process, so the child's own open of the file
  // meets it. The held lock alone tells the launch that an instance exists, and it ends with
  // success although it cannot deliver its message.
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  EXPECT_EQ(exit_code(spawn([&] { return second_launch(elsewhere.path()); })), 0);
  ::close(lock);
}

TEST_F(SingleInstanceTest, AnotherUserIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  SingleInstance instance = first();
  // Open the way for the other user, so only the peer check can stop it.
  fs::permissions(runtime.path(), fs::perms(0755));
  fs::permissions(socket_path(), fs::perms(0666));

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t stranger = spawn([&] {
    // Groups and group id go first, because after setuid the process no longer has the right to
    // change them. 65534 is the usual id of nobody.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path().c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
    const std::string message = encode_handover({{"stranger"}, "/stranger"});
    // Without MSG_NOSIGNAL a connection closed early would kill the child with SIGPIPE instead of
    // giving code 4.
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) return 4;
    // If the instance never closes the connection, the read ends after 30 seconds with code 6
    // instead of hanging.
    const timeval patience{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (::write(ready[1], "x", 1) != 1) return 5;
    char byte;
    // Closed by the instance with the message unread: an end of stream or a reset.
    const ssize_t got = ::read(fd, &byte, 1);
    return got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 6;
  });
  char byte;
  // Waits until the stranger has connected and sent, so its connection is in the queue before the
  // user's own launch begins.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  // A launch by the same user after it is heard, and only that one.
  const pid_t own = spawn([&] { return second_launch(elsewhere.path()); });
  // The stranger is refused in this same loop, which is why its exit code is collected only
  // afterwards.
  run_until([&] { return !launches.empty(); });
  EXPECT_EQ(exit_code(own), 0);
  EXPECT_EQ(exit_code(stranger), 0);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].cwd, fs::canonical(elsewhere.path()).string());
}

// After a run under sudo that kept the runtime folder: root's lock and socket sit where this
// user's would go. Still exactly one instance runs, and a second launch reaches it.
TEST_F(SingleInstanceTest, RootsFilesInTheRuntimeFolderStillGiveOneInstance) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant root's files and launch as a plain user (nobody)";
  constexpr uid_t plain = 65534;
  // The plain user needs both folders: one to put its files in, the other to launch from.
  ASSERT_EQ(::chown(runtime.path().c_str(), plain, plain), 0);
  ASSERT_EQ(::chown(elsewhere.path().c_str(), plain, plain), 0);
  // Mode 0600 with root as owner: the plain user can neither open this lock nor, since root holds
  // nothing, learn anything from it.
  const int roots_lock = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(roots_lock, 0);
  ::close(roots_lock);
  {
    const int roots_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path().c_str());
    ASSERT_EQ(::bind(roots_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(roots_socket);
    ::chmod(socket_path().c_str(), 0600);
  }
  // Only the child gives up root. Code 20 means that this failed; 21 to 24 come from the first
  // launch below.
  const auto as_plain_user = [](const std::function<int()>& body) {
    return spawn(
        [&] { return ::setgroups(0, nullptr) != 0 || ::setgid(plain) != 0 || ::setuid(plain) != 0 ? 20 : body(); });
  };

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const fs::path cwd = elsewhere.path();
  const pid_t first_launch = as_plain_user([&] {
    // Lives in the child, because the handler runs there and the parent would not see its changes.
    // The child compares the folders itself and reports through its exit code.
    std::vector<std::string> cwds;
    auto outcome = SingleInstance::acquire([&](std::vector<std::string>, std::string from) { cwds.push_back(from); });
    if (!outcome.ok()) return 21;
    if (!outcome->has_value()) return 22;
    if (::write(ready[1], "x", 1) != 1) return 23;
    run_until([&] { return !cwds.empty(); });
    return cwds == std::vector<std::string>{fs::canonical(cwd).string()} ? 0 : 24;
  });
  char byte = 0;
  ::close(ready[1]);
  // The parent has closed its own writing end, so a child that fails before writing gives an end
  // of stream here and not an endless wait. The second launch is then left out.
  const bool first_is_running = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (first_is_running) {
    EXPECT_EQ(exit_code(as_plain_user([&] { return second_launch(cwd); })), 0);
  }
  EXPECT_EQ(exit_code(first_launch), 0);
  // The fallback is a folder named after the user id, inside the runtime folder.
  EXPECT_TRUE(fs::exists(runtime.path() / (kName + "-65534") / (kName + "-sim.lock")));
  struct stat lock_info {};
  ASSERT_EQ(::stat(lock_path().c_str(), &lock_info), 0);
  // Root's lock is still root's: it was bypassed, not replaced.
  EXPECT_EQ(lock_info.st_uid, 0u);
}

TEST_F(SingleInstanceTest, SharedRuntimeFolderGetsAPrivateOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  // The tests run as root here, so a folder owned by 65534 belongs to someone else and must not
  // hold the lock directly; the private one ends in 0, root's id.
  ASSERT_EQ(::chown(runtime.path().c_str(), 65534, 65534), 0);
  auto folder = SingleInstance::folder();
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, runtime.path() / (kName + "-0"));
  EXPECT_EQ(fs::status(*folder).permissions(), fs::perms::owner_all);

  // A folder of that name that others can enter is refused.
  fs::permissions(*folder, fs::perms(0755));
  // An existing folder is not tightened back to 0700 but reported as an error.
  EXPECT_FALSE(SingleInstance::folder().ok());
}

TEST_F(SingleInstanceTest, ReadOnlyRuntimeFolderStillGivesOneInstance) {
  // The fallback for an unwritable runtime folder lies in the temporary folder, which this turns
  // to the test's own.
  ScopedEnv temporary{"TMPDIR", elsewhere.path().string()};
  const fs::path fallback = elsewhere.path() / (kName + "-" + std::to_string(::geteuid()));
  // The whole scene plays in a child, as the read-only mount holds only there. The second launch
  // is forked from that child and so sees the same mount; launches is the child's copy.
  const pid_t instance = spawn([&] {
    if (!make_read_only(runtime.path())) return 10;
    auto outcome = SingleInstance::acquire([&](std::vector<std::string> args, std::string cwd) {
      launches.push_back({std::move(args), std::move(cwd)});
    });
    if (!outcome.ok() || !outcome->has_value()) return 11;
    const pid_t second = spawn([&] { return second_launch(elsewhere.path()); });
    run_until([&] { return !launches.empty(); });
    if (exit_code(second) != 0) return 12;
    if (launches.size() != 1 || launches[0].cwd != elsewhere.path().string()) return 13;
    // The lock must be in the fallback and the runtime folder still empty, so nothing was written
    // before the change of place.
    return fs::exists(fallback / (kName + "-sim.lock")) && fs::is_empty(runtime.path()) ? 0 : 14;
  });
  EXPECT_EQ(exit_code(instance), 0);
  // Without root the child changed the real folder's mode, so it is made writable again before the
  // fixture cleans up.
  fs::permissions(runtime.path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace ovra::desktop
