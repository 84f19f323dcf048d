/*
 * Renders the app icon at 32 by 32 and samples single pixels of its bytes, four to a pixel, then
 * checks that the pixbuf of the same size keeps its width and an alpha channel.
 */
#include "desktop/app_icon.hpp"

#include <gtest/gtest.h>

#include <array>

namespace ovra::desktop {
namespace {

TEST(AppIcon, OrbFromMagentaToBlueWithAWhiteSparkleOnTransparency) {
  constexpr int size = 32;
  const auto pixels = render_app_icon(size);
  ASSERT_EQ(pixels.size(), std::size_t{size * size * 4});
  // Pixels lie row after row: at(8, 8) starts at byte (8 * 32 + 8) * 4 = 1056, and index 3 from
  // there is the alpha.
  auto at = [&](int x, int y) { return &pixels[(static_cast<std::size_t>(y) * size + x) * 4]; };

  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(at(x, y)[3], 0) << x << "," << y;
  const std::uint8_t* centre = at(16, 16);
  EXPECT_EQ((std::array{centre[0], centre[1], centre[2], centre[3]}),
            (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  const std::uint8_t* upper_left = at(8, 8);
  const std::uint8_t* lower_right = at(23, 23);
  EXPECT_EQ(upper_left[3], 255);
  EXPECT_GT(upper_left[0], upper_left[1] + 100);    // red well above green: magenta
  EXPECT_GT(lower_right[2], lower_right[0] + 100);  // blue well above red
  EXPECT_GT(upper_left[0], lower_right[0]);

  auto pixbuf = app_icon_pixbuf(size);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), size);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
}

}  // namespace
}  // namespace ovra::desktop
