// A window of one colour for the Wayland session tests: what a native application shows, and what it
// is told. Run with GDK_BACKEND=wayland.
//
//   ovra_colour_window --colour '#12a4e0' [--app-id ovra-colour]
//
// Prints one line per event: "active", "inactive" (the compositor's activation), "focus in",
// "focus out" (keyboard focus, once the seat has a keyboard), "key <keysym name>", "pointer <x> <y>"
// (entered or moved, in window coordinates) and "button <n> <x> <y>".
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

struct Options {
  GdkRGBA colour{};
  std::string app_id = "ovra-colour";
};

bool parse_options(int argc, char** argv, Options& options) {
  bool have_colour = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--colour") {
      have_colour = gdk_rgba_parse(&options.colour, argv[i + 1]);
    } else if (name == "--app-id") {
      options.app_id = argv[i + 1];
    } else {
      return false;
    }
  }
  return have_colour && argc % 2 == 1;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

gboolean on_draw(GtkWidget*, cairo_t* cairo, gpointer colour) {
  gdk_cairo_set_source_rgba(cairo, static_cast<const GdkRGBA*>(colour));
  cairo_paint(cairo);
  return TRUE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer) {
  say(event->in ? "focus in" : "focus out");
  return FALSE;
}

// The compositor's activation (xdg_toplevel's "activated"), which holds also while the seat has no
// keyboard to send focus events with.
gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer) {
  if (event->changed_mask & GDK_WINDOW_STATE_FOCUSED) {
    say(event->new_window_state & GDK_WINDOW_STATE_FOCUSED ? "active" : "inactive");
  }
  return FALSE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  const char* name = gdk_keyval_name(event->keyval);
  say(std::string("key ") + (name ? name : "?"));
  return TRUE;
}

std::string position(double x, double y) {
  return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
}

gboolean on_crossing(GtkWidget*, GdkEventCrossing* event, gpointer) {
  if (event->type == GDK_ENTER_NOTIFY) say("pointer " + position(event->x, event->y));
  return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer) {
  say("pointer " + position(event->x, event->y));
  return FALSE;
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer) {
  say("button " + std::to_string(event->button) + " " + position(event->x, event->y));
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s --colour COLOUR [--app-id ID]\n", argv[0]);
    return 2;
  }
  // GDK's Wayland backend takes the app id from the program name.
  g_set_prgname(options.app_id.c_str());
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.app_id.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  // No title bar or shadow of GTK's own: every pixel of the window is the colour.
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(on_draw), &options.colour);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(window, "enter-notify-event", G_CALLBACK(on_crossing), nullptr);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(window, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
