// The C-handle owner, the typed signal connection and the main-thread check, without a display.
#include "base/handle.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/unique_fd.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/main_thread.hpp"
#include "shell/signal_connection.hpp"

namespace ovra {
namespace {

// What the recording handle below has released, in order.
std::vector<int>& released() {
  // The list outlives each case, so the test clears it before running the steps.
  static std::vector<int> values;
  return values;
}
// Serves as the release function of Recorded, whose empty value is 0. The steps also call it
// themselves to put a marker in the list, which shows what had been released by that moment.
void record(int value) { released().push_back(value); }
using Recorded = Handle<int, &record, 0>;

TEST(Handle, ReleasesEachValueOnceWhateverPathItTakes) {
  struct Case {
    const char* what;
    void (*steps)();
    std::vector<int> released;
  };
  const Case cases[] = {
      {"goes out of scope", [] { Recorded owned(7); }, {7}},
      {"empty: nothing", [] { Recorded none; }, {}},
      {"holding the empty value: nothing", [] { Recorded none(0); }, {}},
      {"reset to another value: the old one at once, the new one at the end",
       [] {
         // Gives 1, -1, 2: reset() releases 1 at once, the marker follows, and 2 goes when the
         // scope ends.
         Recorded owned(1);
         owned.reset(2);
         record(-1);
       },
       {1, -1, 2}},
      {"reset to empty",
       [] {
         Recorded owned(3);
         owned.reset();
         record(-1);
       },
       {3, -1}},
      {"released: the caller's, never the handle's",
       [] {
         Recorded owned(4);
         // release() hands out 4 without recording it, so the list holds only the marker -4.
         const int value = owned.release();
         record(-value);
       },
       {-4}},
      {"moved: released once, by the new owner",
       [] {
         Recorded first(5);
         Recorded second(std::move(first));
         // The marker -1 says the source is empty after the move; -2 would mean it still held 5.
         record(first ? -2 : -1);
       },
       {-1, 5}},
      {"move-assigned over a value: the old value goes, the moved one is kept",
       [] {
         Recorded kept(6);
         Recorded source(8);
         // The assignment releases 6 before the marker. The emptied source adds nothing, and 8 is
         // released once at the end.
         kept = std::move(source);
         record(-1);
       },
       {6, -1, 8}},
      {"moved onto itself: kept",
       [] {
         Recorded owned(9);
         // The reference hides the self-move from compiler warnings. The first 9 in the list is
         // the value read afterwards, the second its release at the end.
         Recorded& alias = owned;
         owned = std::move(alias);
         record(owned.get());
       },
       {9, 9}},
      {"filled through out(): the earlier value goes first",
       [] {
         // out() is for C functions that fill a pointer. It releases 10 before handing out the
         // address, or the write of 11 would lose it.
         Recorded owned(10);
         *owned.out() = 11;
         record(-1);
       },
       {10, -1, 11}},
  };
  for (const Case& c : cases) {
    released().clear();
    c.steps();
    EXPECT_EQ(released(), c.released) << c.what;
  }
}

// F_GETFD changes nothing and fails with EBADF for a number that is not open; another error still
// counts as open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(Handle, FileDescriptorsAreClosedByTheirLastOwner) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd read_end(ends[0]);
  {
    UniqueFd write_end(ends[1]);
    UniqueFd moved(std::move(write_end));
    // Reading the moved-from handle is intended: it must be empty, or both handles would close the
    // same number.
    EXPECT_FALSE(write_end);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(is_open(ends[1]));
  }
  EXPECT_FALSE(is_open(ends[1]));
  // Closes at once, reports success and empties the handle, so its destructor does not close a
  // number that may be in use again.
  EXPECT_TRUE(close_reporting(read_end));
  EXPECT_FALSE(is_open(ends[0]));
  EXPECT_FALSE(read_end);
  // A failed open is no descriptor.
  EXPECT_FALSE(UniqueFd(::open("/nonexistent/ovra", O_RDONLY | O_CLOEXEC)));
}

struct Heard {
  int times = 0;
};
void on_cancelled(GCancellable*, Heard* heard) { ++heard->times; }

TEST(SignalConnection, HeardUntilItsOwnerGoesAndHarmlessAfterTheInstance) {
  auto cancellable = shell::adopt(g_cancellable_new());
  Heard heard;
  {
    auto connection = shell::SignalConnection::connect<&on_cancelled>(cancellable.get(), "cancelled", &heard);
    shell::SignalConnection moved = std::move(connection);
    EXPECT_FALSE(connection);
    EXPECT_TRUE(moved);
    g_cancellable_cancel(cancellable.get());
    EXPECT_EQ(heard.times, 1);
    // A cancelled GCancellable does not emit again until it is reset. Without this line the second
    // cancel would be silent anyway, and the unchanged count would prove nothing about the
    // disconnect.
    g_cancellable_reset(cancellable.get());
  }
  g_cancellable_cancel(cancellable.get());
  EXPECT_EQ(heard.times, 1);  // disconnected with its owner

  auto short_lived = shell::adopt(g_cancellable_new());
  auto outlived = shell::SignalConnection::connect<&on_cancelled>(short_lived.get(), "cancelled", &heard);
  // Drops the last reference while the connection still exists, the reverse of the order above.
  short_lived.reset();
  outlived.disconnect();  // the instance is gone: nothing to undo, and no warning
  EXPECT_FALSE(outlived);
}

TEST(MainThreadDeathTest, AMainOnlyCallFromAnotherThreadEndsTheProcessLoudly) {
  const shell::HomeThread home;
  OVRA_MAIN_THREAD_ONLY(home.is_current());  // its own thread: goes on
  // EXPECT_DEATH runs the statement in a child process, so the test itself survives, and matches
  // the text against the child's error output. The check runs on a new thread, while home belongs
  // to the thread that made it.
  EXPECT_DEATH(std::thread([&] { OVRA_MAIN_THREAD_ONLY(home.is_current()); }).join(), "called off the main thread");
}

}  // namespace
}  // namespace ovra
