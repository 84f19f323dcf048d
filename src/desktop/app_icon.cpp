/*
 * Computes the icon's pixels from a formula and can wrap them in a GdkPixbuf. Each pixel is probed
 * at a 4 by 4 grid of points; the points that hit the orb are averaged for its colour, and their
 * share of the grid becomes its alpha. sample() decides the colour of one point and knows nothing
 * of the pixel size.
 */
#include "desktop/app_icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovra::desktop {
namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb magenta{0.91, 0.22, 0.96};
constexpr Rgb blue{0.16, 0.40, 1.00};
constexpr int samples = 4;  // per axis, for smooth edges

struct Sample {
  bool inside = false;
  Rgb colour{};
};

// One point in icon units: the orb spans [-1, 1] on both axes.
Sample sample(double x, double y) {
  constexpr double radius = 0.92;
  if (x * x + y * y > radius * radius) return {};
  // The sparkle: a four-pointed star whose edges curve inwards.
  constexpr double reach = 0.56;
  // The star's tips lie 0.56 from the centre along the axes, but on the diagonal it ends at x = y
  // = 0.14, which makes the edges curve inwards.
  if (std::sqrt(std::abs(x)) + std::sqrt(std::abs(y)) <= std::sqrt(reach)) return {true, {1, 1, 1}};
  // Position along the diagonal: 0.5 at the centre, lower towards the magenta side at the upper
  // left, higher towards the blue side.
  const double t = std::clamp((x + y) / (4 * radius) + 0.5, 0.0, 1.0);
  // A little light from the upper left gives the orb its depth.
  const double light = 1.0 - 0.18 * std::clamp(std::hypot(x + 0.45, y + 0.45) - 0.3, 0.0, 1.0);
  return {true,
          {(magenta.r + (blue.r - magenta.r) * t) * light, (magenta.g + (blue.g - magenta.g) * t) * light,
           (magenta.b + (blue.b - magenta.b) * t) * light}};
}

std::uint8_t byte(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

std::vector<std::uint8_t> render_app_icon(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgb sum{};
      int covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          // Takes the centre of each subcell: at size 32 the first is 0.125 / 32 * 2 - 1, about
          // -0.992.
          const double x = ((px + (sx + 0.5) / samples) / size) * 2 - 1;
          const double y = ((py + (sy + 0.5) / samples) / size) * 2 - 1;
          const Sample s = sample(x, y);
          if (!s.inside) continue;
          ++covered;
          sum = {sum.r + s.colour.r, sum.g + s.colour.g, sum.b + s.colour.b};
        }
      }
      if (covered == 0) continue;
      std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
      // Divides by the points covered, not by all 16, because the colour is not premultiplied;
      // otherwise edge pixels would darken. With 8 of 16 covered the colour stays full and alpha
      // is 128.
      pixel[0] = byte(sum.r / covered);
      pixel[1] = byte(sum.g / covered);
      pixel[2] = byte(sum.b / covered);
      pixel[3] = byte(static_cast<double>(covered) / (samples * samples));
    }
  }
  return pixels;
}

shell::GObjectPtr<GdkPixbuf> app_icon_pixbuf(int size) {
  auto pixbuf = shell::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  const std::vector<std::uint8_t> pixels = render_app_icon(size);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* target = gdk_pixbuf_get_pixels(pixbuf.get());
  // Copied row by row because a pixbuf's rows may be padded, making the stride larger than size *
  // 4.
  for (int row = 0; row < size; ++row) {
    std::memcpy(target + static_cast<std::ptrdiff_t>(row) * stride, &pixels[static_cast<std::size_t>(row) * size * 4],
                static_cast<std::size_t>(size) * 4);
  }
  return pixbuf;
}

}  // namespace ovra::desktop
