/*
 * Gets one monitor's picture out of the portal's picture of the whole desktop.
 * portal_capture_monitor sends the request, takes the file's path from the response and puts it in
 * a PortalFile, which removes the file on each later return that does not hand it over.
 * monitor_in_picture maps the monitor to picture pixels. If that area is the whole of a PNG, the
 * file itself is returned; otherwise the picture is decoded and rgb_part copies out the area.
 */
#include "platform/portal_screenshot.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/glib_handles.hpp"
#include "platform/portal_request.hpp"

namespace ovra::platform {
namespace {

constexpr const char* screenshot_interface = "org.freedesktop.portal.Screenshot";
// Long enough for a person to answer the desktop's permission question on the first use.
constexpr std::chrono::seconds answer_limit{120};

// The area must lie inside the picture, which monitor_in_picture ensures by clamping; it is not
// checked again here. Channels past the third, such as alpha, are dropped.
Result<RgbImage> rgb_part(GdkPixbuf* picture, const PictureArea& area) {
  const int channels = gdk_pixbuf_get_n_channels(picture);
  if (gdk_pixbuf_get_bits_per_sample(picture) != 8 || channels < 3) {
    return fail("the screenshot portal's picture is not 8-bit RGB");
  }
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const guint8* pixels = gdk_pixbuf_read_pixels(picture);
  RgbImage image{area.width, area.height, {}};
  image.pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 3);
  for (int row = area.y; row < area.y + area.height; ++row) {
    // Rows lie a rowstride apart, which can exceed width times channels because of padding, so
    // each row's start is computed afresh.
    const guint8* pixel = pixels + static_cast<std::ptrdiff_t>(row) * stride + area.x * channels;
    if (channels == 3) {
      image.pixels.insert(image.pixels.end(), pixel, pixel + static_cast<std::ptrdiff_t>(area.width) * 3);
      continue;
    }
    for (int column = 0; column < area.width; ++column, pixel += channels) {
      image.pixels.insert(image.pixels.end(), pixel, pixel + 3);
    }
  }
  return image;
}

// The picture's size when it is a PNG file, read from its header alone.
std::optional<PictureArea> png_size(const std::filesystem::path& file) {
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(file.c_str(), &width, &height);
  if (!format || width <= 0 || height <= 0) return std::nullopt;
  // The name is a newly allocated string and is freed here, while the format belongs to
  // gdk-pixbuf.
  const GCharPtr name(gdk_pixbuf_format_get_name(format));
  if (!name || std::string_view(name.get()) != "png") return std::nullopt;
  return PictureArea{0, 0, width, height};
}

}  // namespace

// Two 1920x1080 monitors side by side make a 3840x1080 desktop. In a 5760x1620 picture both scales
// are 1.5, so the right-hand monitor, at x 1920, gets x 2880, width 2880 and the full height of
// 1620.
Result<PictureArea> monitor_in_picture(int picture_width, int picture_height, const MonitorArea& monitor,
                                       const std::vector<MonitorArea>& monitors) {
  if (picture_width <= 0 || picture_height <= 0) return fail("the screenshot portal gave an empty picture");
  // Starting from the monitor itself keeps the rectangle valid when the list is empty or lacks it;
  // with an empty list the monitor fills the whole picture.
  int left = monitor.x, top = monitor.y, right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;
  for (const MonitorArea& m : monitors) {
    left = std::min(left, m.x);
    top = std::min(top, m.y);
    right = std::max(right, m.x + m.width);
    bottom = std::max(bottom, m.y + m.height);
  }
  if (right <= left || bottom <= top) return fail("the monitor has no area");
  const double scale_x = static_cast<double>(picture_width) / (right - left);
  const double scale_y = static_cast<double>(picture_height) / (bottom - top);
  // Edges are rounded, not widths, so two monitors that touch share the same pixel edge, without a
  // gap or an overlap between them.
  const auto at = [](int offset, double scale, int limit) {
    return std::clamp(static_cast<int>(std::lround(offset * scale)), 0, limit);
  };
  const int x0 = at(monitor.x - left, scale_x, picture_width);
  const int y0 = at(monitor.y - top, scale_y, picture_height);
  const int x1 = at(monitor.x + monitor.width - left, scale_x, picture_width);
  const int y1 = at(monitor.y + monitor.height - top, scale_y, picture_height);
  if (x1 <= x0 || y1 <= y0) return fail("the monitor lies outside the screenshot portal's picture");
  return PictureArea{x0, y0, x1 - x0, y1 - y0};
}

Result<std::string> picture_file_of_response(std::uint32_t code, GVariant* results) {
  if (code != 0) return fail("the screenshot portal: " + portal_refusal(code));
  const gchar* uri = nullptr;
  if (!results || !g_variant_lookup(results, "uri", "&s", &uri)) {
    return fail("the screenshot portal answered without a picture");
  }
  // Undoes the URI's percent escapes and gives null for anything but a file URI.
  const GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
  if (!path) return fail(std::string("the screenshot portal's picture is not a local file: ") + uri);
  return std::string(path.get());
}

PortalFile::~PortalFile() {
  // The path is empty once the file was renamed away or this object was moved from, and then there
  // is nothing to remove.
  if (!path_.empty()) g_unlink(path_.c_str());
}

Result<void> PortalFile::move_to(const std::filesystem::path& to) {
  std::error_code code;
  std::filesystem::rename(path_, to, code);
  if (!code) {
    // The file now belongs to the caller; forgetting the path keeps the destructor from touching
    // it.
    path_.clear();
    return {};
  }
  if (code != std::errc::cross_device_link) return fail("cannot move " + path_.string() + ": " + code.message());
  // Another file system: copied beside `to` first, and the portal's file goes with this.
  std::filesystem::path partial = to;
  // Being in the same directory as `to`, the copy can be renamed over it in one step, so a reader
  // never meets a half-written file.
  partial += ".partial";
  std::filesystem::copy_file(path_, partial, std::filesystem::copy_options::overwrite_existing, code);
  if (!code) std::filesystem::rename(partial, to, code);
  if (!code) return {};
  // A separate code, so that the clean-up does not overwrite the error reported below.
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  return fail("cannot copy " + path_.string() + ": " + code.message());
}

Result<PortalPicture> portal_capture_monitor(const MonitorArea& monitor, const std::vector<MonitorArea>& monitors) {
  auto bus = session_bus();
  if (!bus) return fail("the screenshot portal: " + bus.error());
  const std::string token = new_portal_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
  // g_variant_new consumes the builder, and portal_request takes over the floating tuple it
  // returns.
  auto response = portal_request(bus->get(), screenshot_interface, "Screenshot",
                                 g_variant_new("(sa{sv})", "", &options), token, answer_limit);
  if (!response) return fail("the screenshot portal: " + response.error());
  auto path = picture_file_of_response(response->code, response->results.get());
  if (!path) return Error{path.error()};
  // The picture was made for this request alone (GNOME keeps one file per request in the
  // pictures folder): it is not left behind.
  PortalFile file(*path);

  // Read again and encoded anew, a picture of the one monitor would cost more than the portal's
  // own work: it is kept as the portal wrote it.
  if (const auto whole = png_size(file.path())) {
    auto area = monitor_in_picture(whole->width, whole->height, monitor, monitors);
    if (!area) return Error{area.error()};
    // Equal only when the monitor covers every pixel; moving the file out empties the local's
    // path, so the picture survives this return.
    if (*area == *whole) return PortalPicture{std::move(file), {}};
  }
  GErrorPtr error;
  GdkPixbuf* raw = gdk_pixbuf_new_from_file(file.path().c_str(), error.out());
  if (!raw) {
    return fail(std::string("the screenshot portal's picture cannot be read: ") + error->message);
  }
  const GObjectPtr<GdkPixbuf> picture(raw);
  // Measured again from the decoded picture, since this point is also reached when the file is not
  // a PNG.
  auto area = monitor_in_picture(gdk_pixbuf_get_width(raw), gdk_pixbuf_get_height(raw), monitor, monitors);
  if (!area) return Error{area.error()};
  auto part = rgb_part(raw, *area);
  if (!part) return Error{part.error()};
  // The pixels were copied, so both the decoded picture and the portal's file can go on return.
  return PortalPicture{std::nullopt, std::move(*part)};
}

}  // namespace ovra::platform
