// The pure parts of talking to the desktop portal: request paths, shortcut syntax, where a
// monitor lies in the desktop's picture, what a Screenshot response hands over, and the picture
// file that is kept or removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "desktop_test_env.hpp"
#include "platform/file_io.hpp"
#include "platform/portal_request.hpp"
#include "platform/portal_screenshot.hpp"
#include "platform/portal_shortcuts.hpp"

namespace ovra::platform {
namespace {

// The sender loses its colon and its dots become underscores, so ":1.42" gives "1_42"; the token
// is the last element of the path.
TEST(Portal, RequestPathFollowsTheSenderAndToken) {
  EXPECT_EQ(portal_request_path(":1.42", "t1"), "/org/freedesktop/portal/desktop/request/1_42/t1");
  EXPECT_EQ(portal_request_path(":1.2.3", "ovra_x"), "/org/freedesktop/portal/desktop/request/1_2_3/ovra_x");
  // The token becomes one element of a D-Bus object path, where only letters, digits and
  // underscores may stand. A new one for each call keeps two requests from sharing a path.
  const std::string token = new_portal_token();
  EXPECT_TRUE(g_variant_is_object_path(("/a/" + token).c_str())) << token;
  EXPECT_NE(token, new_portal_token());
}

// The modifiers come out in one order, CTRL, ALT, SHIFT, LOGO, however the text puts them. Keys
// take their XKB names: letters and Space in lower case, Enter as Return.
TEST(Portal, TriggerIsInTheShortcutSyntax) {
  const std::pair<const char*, const char*> cases[] = {
      {"Alt+Space", "ALT+space"},
      {"Ctrl+Shift+Space", "CTRL+SHIFT+space"},
      {"Meta+Alt+Ctrl+Shift+K", "CTRL+ALT+SHIFT+LOGO+k"},
      {"Ctrl+F9", "CTRL+F9"},
      {"Alt+Enter", "ALT+Return"},
      {"Ctrl+1", "CTRL+1"},
      {"Escape", "Escape"},
  };
  for (const auto& [text, trigger] : cases) {
    auto hotkey = parse_hotkey(text);
    ASSERT_TRUE(hotkey.ok()) << text;
    EXPECT_EQ(portal_trigger(*hotkey), trigger) << text;
  }
}

// The name and the flag are the same for every monitor here; only place and size tell them apart.
MonitorArea monitor(int x, int y, int width, int height) { return {"M", x, y, width, height, false}; }

// The expected areas follow from the monitors' common bounds. Two monitors span 3200 by 1080, so a
// picture 6400 wide has scale 2, and the right one at 1280 with 1920 by 1080 is found at 2560 with
// 3840 by 2160. Positions count from the desktop's own corner, so a lone monitor at -1280 starts
// at 0.
TEST(Portal, MonitorIsCutFromThePictureOfTheDesktop) {
  const MonitorArea left = monitor(0, 0, 1280, 720);
  const MonitorArea right = monitor(1280, 0, 1920, 1080);
  const MonitorArea below = monitor(0, 720, 1280, 720);
  struct Case {
    const char* what;
    int width, height;
    MonitorArea wanted;
    std::vector<MonitorArea> all;
    PictureArea area;
  };
  const Case cases[] = {
      {"one monitor, picture of it", 1280, 720, left, {left}, {0, 0, 1280, 720}},
      {"first of two side by side", 3200, 1080, left, {left, right}, {0, 0, 1280, 720}},
      {"second of two side by side", 3200, 1080, right, {left, right}, {1280, 0, 1920, 1080}},
      {"stacked", 1280, 1440, below, {left, below}, {0, 720, 1280, 720}},
      {"scaled desktop (scale 2)", 2560, 1440, left, {left}, {0, 0, 2560, 1440}},
      {"scaled, second of two", 6400, 2160, right, {left, right}, {2560, 0, 3840, 2160}},
      {"desktop not at the origin",
       1280,
       720,
       monitor(-1280, 0, 1280, 720),
       {monitor(-1280, 0, 1280, 720)},
       {0, 0, 1280, 720}},
  };
  for (const Case& c : cases) {
    auto area = monitor_in_picture(c.width, c.height, c.wanted, c.all);
    ASSERT_TRUE(area.ok()) << c.what << ": " << area.error();
    EXPECT_EQ(*area, c.area) << c.what;
  }
  // An empty picture or a desktop without any extent gives no scale, so both are errors rather
  // than empty areas.
  EXPECT_FALSE(monitor_in_picture(0, 0, left, {left}).ok());
  EXPECT_FALSE(monitor_in_picture(1280, 720, monitor(0, 0, 0, 0), {monitor(0, 0, 0, 0)}).ok());
}

TEST(Portal, ScreenshotResponseGivesTheLocalFileOrWhyNot) {
  struct Case {
    std::uint32_t code;
    const char* results;
    const char* file;   // expected path, or null for a failure
    const char* error;  // expected error text
  };
  // Only code 0 can give a file. Its URI is percent-decoded, so "%20" becomes a space; a missing
  // URI and one that is not a string fail with the same text, and a URI that is no local file is
  // named in the error.
  const Case cases[] = {
      {0, "{'uri': <'file:///tmp/out.png'>}", "/tmp/out.png", ""},
      {0, "{'uri': <'file:///home/a/Pictures/Screenshot%20from%20now.png'>}",
       "/home/a/Pictures/Screenshot from now.png", ""},
      {1, "@a{sv} {}", nullptr, "the screenshot portal: cancelled by the user"},
      {2, "@a{sv} {}", nullptr, "the screenshot portal: refused by the desktop (response 2)"},
      {0, "@a{sv} {}", nullptr, "the screenshot portal answered without a picture"},
      {0, "{'uri': <7>}", nullptr, "the screenshot portal answered without a picture"},
      {0, "{'uri': <'https://example.org/a.png'>}", nullptr,
       "the screenshot portal's picture is not a local file: https://example.org/a.png"},
  };
  for (const Case& c : cases) {
    GError* error = nullptr;
    VariantPtr results(g_variant_parse(G_VARIANT_TYPE_VARDICT, c.results, nullptr, nullptr, &error));
    // A row that GVariant cannot parse is a mistake in the table, so it ends the test with the
    // parser's message.
    ASSERT_TRUE(results) << c.results << ": " << (error ? error->message : "");
    auto file = picture_file_of_response(c.code, results.get());
    if (c.file) {
      ASSERT_TRUE(file.ok()) << c.results << ": " << file.error();
      EXPECT_EQ(*file, c.file);
    } else {
      ASSERT_FALSE(file.ok()) << c.results;
      EXPECT_EQ(file.error(), c.error);
    }
  }
}

// A file that cannot be read gives its error as text, which matches no expected picture, so the
// failed comparison shows the reason.
std::string contents_of(const std::filesystem::path& file) {
  auto contents = read_file(file);
  return contents ? *contents : "unreadable: " + contents.error();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends. The escape
// stops at 89 because P is no hex digit.
void write_picture(const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << "\x89PNG picture"; }

TEST(Portal, PictureFileIsMovedWholeOrRemovedWithItsOwner) {
  desktop::test::TempDir dir;
  const auto kept = dir.path() / "monitor-0.png";
  {
    const auto portal = dir.path() / "Screenshot from now.png";
    write_picture(portal);
    PortalFile file(portal);
    ASSERT_TRUE(file.move_to(kept).ok());
    // Checked while the owner is still alive, so it is the move that took the portal's file away
    // and not the destructor.
    EXPECT_FALSE(std::filesystem::exists(portal));
  }
  EXPECT_EQ(contents_of(kept), "\x89PNG picture");

  // Not moved, or not movable: the portal's file goes all the same.
  const auto unused = dir.path() / "unused.png";
  write_picture(unused);
  { PortalFile file(unused); }
  EXPECT_FALSE(std::filesystem::exists(unused));
  const auto unmovable = dir.path() / "unmovable.png";
  write_picture(unmovable);
  {
    PortalFile file(unmovable);
    // The target's folder does not exist, so the move fails; the owner must still remove its file
    // when the block ends.
    EXPECT_FALSE(file.move_to(dir.path() / "missing" / "monitor-0.png").ok());
  }
  EXPECT_FALSE(std::filesystem::exists(unmovable));
}

// A rename cannot cross file systems, so here the move has to copy the bytes and then delete the
// source.
TEST(Portal, PictureFileOnAnotherFileSystemIsCopiedWholeThenRemoved) {
  desktop::test::TempDir dir;
  std::string pattern = "/dev/shm/ovra-portal-XXXXXX";
  // mkstemp creates the file and writes its real name over the X's, so from here on the pattern is
  // the path.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) GTEST_SKIP() << "no /dev/shm here";
  ::close(fd);
  struct stat there {};
  struct stat here {};
  // On the same device a plain rename would do and the copy would go untested, so the test is
  // skipped. No PortalFile owns the file yet, hence the removal by hand.
  if (::stat(pattern.c_str(), &there) != 0 || ::stat(dir.path().c_str(), &here) != 0 || there.st_dev == here.st_dev) {
    std::filesystem::remove(pattern);
    GTEST_SKIP() << "/dev/shm is on the temporary folder's file system";
  }
  write_picture(pattern);
  const auto kept = dir.path() / "monitor-0.png";
  {
    PortalFile file(pattern);
    ASSERT_TRUE(file.move_to(kept).ok());
  }
  EXPECT_FALSE(std::filesystem::exists(pattern));
  // The copy may pass through a file of this name, which must not stay beside the finished
  // picture.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "monitor-0.png.partial"));
  EXPECT_EQ(contents_of(kept), "\x89PNG picture");
}

}  // namespace
}  // namespace ovra::platform
