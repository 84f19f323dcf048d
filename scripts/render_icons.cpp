// Writes the application icons under icons/ from the icon drawn in code:
//   scripts/render_icons.sh
#include <cstdio>
#include <string>

#include "desktop/app_icon.hpp"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "icons";
  // The @2x file stands for 128 logical pixels at double density, so it is drawn at 256.
  const std::pair<const char*, int> files[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, size] : files) {
    auto pixbuf = ovra::desktop::app_icon_pixbuf(size);
    const std::string path = folder + "/" + name;
    GError* error = nullptr;
    // The first failed save ends the run with exit code 1 and leaves icons already written; the
    // folder must exist, since GdkPixbuf does not create it.
    if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", &error, nullptr)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error->message);
      g_error_free(error);
      return 1;
    }
  }
  return 0;
}
