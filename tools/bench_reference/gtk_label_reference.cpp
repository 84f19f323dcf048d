// The bench's native reference: a resident GTK program that maps a small label window beside
// the pointer on its hotkey (Ctrl+Alt+<key>, default J) and closes it on Escape.
#include <cstdio>

#include "root_key_grab.hpp"

namespace {

void open_card() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Reference Card");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 520, 140);
  GtkWidget* label = gtk_label_new("Ask anything about your screen");
  gtk_container_add(GTK_CONTAINER(window), label);
  ovra::bench::move_beside_pointer(GTK_WINDOW(window));
  ovra::bench::close_on_escape(window);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  ovra::bench::RootKeyGrab grab(argc > 1 ? argv[1] : "j", open_card);
  std::puts("reference ready");
  std::fflush(stdout);
  gtk_main();
}
