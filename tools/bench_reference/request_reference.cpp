// The bench's reference for a question leaving the host: a resident program that, on its hotkey
// (Ctrl+Alt+<key>), does plainly what a question needs before its request can leave: capture the
// first monitor (XShmGetImage), encode it as PNG (libpng, the encoder settings Ovra uses), base64 it
// into a streamed Responses API request and POST it with libsoup to <url>. The request's text is
// padded to <body bytes> when it is shorter, so both programs send a body of the same size. The
// answer is read to its end and dropped.
//
//   ovra_bench_reference_request <key> <url> [body bytes]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <libsoup/soup.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "root_key_grab.hpp"
#include "shell/gobject_ptr.hpp"

namespace {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

Area first_monitor(Display* display) {
  const Window root = DefaultRootWindow(display);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  Area area{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  if (monitors && count > 0) area = {monitors[0].x, monitors[0].y, monitors[0].width, monitors[0].height};
  if (monitors) XRRFreeMonitors(monitors);
  return area;
}

// XDestroyImage is a macro.
struct ImageFree {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// The monitor's pixels as RGB rows; empty when the server gives no image.
std::vector<std::uint8_t> capture(Display* display, const Area& area) {
  const int screen = DefaultScreen(display);
  XShmSegmentInfo info{};
  std::unique_ptr<XImage, ImageFree> image(
      XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr, &info,
                      static_cast<unsigned>(area.width), static_cast<unsigned>(area.height)));
  if (!image || image->bits_per_pixel != 32) return {};
  info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  shmctl(info.shmid, IPC_RMID, nullptr);
  std::vector<std::uint8_t> rgb;
  if (XShmAttach(display, &info) &&
      XShmGetImage(display, DefaultRootWindow(display), image.get(), area.x, area.y, AllPlanes)) {
    rgb.resize(static_cast<std::size_t>(area.width) * area.height * 3);
    std::uint8_t* to = rgb.data();
    for (int y = 0; y < area.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(image->data + std::ptrdiff_t{y} * image->bytes_per_line);
      for (int x = 0; x < area.width; ++x, to += 3) {
        to[0] = row[x * 4 + 2];
        to[1] = row[x * 4 + 1];
        to[2] = row[x * 4];
      }
    }
    XShmDetach(display, &info);
  }
  image->data = nullptr;
  shmdt(info.shmaddr);
  return rgb;
}

void append_png(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

// libpng reports failures by longjmp; this frame holds no C++ object that needs unwinding.
bool encode_png(const std::vector<std::uint8_t>& rgb, const Area& area, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(area.width), static_cast<png_uint_32>(area.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int row = 0; row < area.height; ++row) {
    png_write_row(png, rgb.data() + static_cast<std::size_t>(area.width) * 3 * static_cast<std::size_t>(row));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string request_body(const std::string& png, std::size_t size) {
  const ovra::shell::GCharPtr base64(g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size()));
  nlohmann::json body = {
      {"model", "gpt-4o-mini"},
      {"instructions", ""},
      {"input",
       {{{"role", "user"},
         {"content",
          {{{"type", "input_text"}, {"text", "Hi"}},
           {{"type", "input_image"}, {"image_url", std::string("data:image/png;base64,") + base64.get()}}}}}}},
      {"stream", true}};
  const std::size_t plain = body.dump().size();
  if (plain < size) body["instructions"] = std::string(size - plain, 'x');
  return body.dump();
}

class Reference {
 public:
  Reference(std::string url, std::size_t size)
      : url_(std::move(url)), size_(size), session_(ovra::shell::adopt(soup_session_new())) {}

  void ask() {
    Display* display = gdk_x11_get_default_xdisplay();
    const Area area = first_monitor(display);
    std::string png;
    const auto rgb = capture(display, area);
    if (rgb.empty() || !encode_png(rgb, area, png)) {
      std::puts("reference capture failed");
      std::fflush(stdout);
      return;
    }
    const std::string body = request_body(png, size_);
    const auto owned = ovra::shell::adopt(soup_message_new("POST", url_.c_str()));
    SoupMessage* message = owned.get();
    const ovra::shell::GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
    soup_message_set_request_body_from_bytes(message, "application/json", bytes.get());
    soup_session_send_and_read_async(session_.get(), message, G_PRIORITY_DEFAULT, nullptr, &Reference::on_read,
                                     nullptr);
    std::printf("reference request sent, body %zu bytes\n", body.size());
    std::fflush(stdout);
  }

 private:
  static void on_read(GObject* session, GAsyncResult* result, gpointer) {
    GError* raw = nullptr;
    const ovra::shell::GBytesPtr answer(soup_session_send_and_read_finish(SOUP_SESSION(session), result, &raw));
    const ovra::shell::GErrorPtr error(raw);
    if (error) {
      std::printf("reference request failed: %s\n", error->message);
    } else {
      std::puts("reference answer read");
    }
    std::fflush(stdout);
  }

  std::string url_;
  std::size_t size_;
  ovra::shell::GObjectPtr<SoupSession> session_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: ovra_bench_reference_request <key> <url> [body bytes]\n", stderr);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  Reference reference(argv[2], argc > 3 ? std::stoul(argv[3]) : 0);
  ovra::bench::RootKeyGrab grab(argv[1], [&] { reference.ask(); });
  std::puts("reference ready");
  std::fflush(stdout);
  gtk_main();
}
