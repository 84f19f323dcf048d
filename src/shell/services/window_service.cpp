/*
 * Carries out the pages' window commands on GTK windows and answers their queries about windows,
 * monitors and the pointer. Commands for one window go through the on helper, which finds the
 * target, gathers its handles in a Native and resolves with the handler's result; action wraps
 * those that only act and answers null. Desktop queries take the default display instead of a
 * target. GDK works in logical pixels and the pages in physical ones, so positions and sizes are
 * multiplied by a scale on the way out and divided by one on the way in.
 */
#include "shell/services/window_service.hpp"

#include "shell/services/service_args.hpp"
#include "shell/services/window_support.hpp"
#include "shell/webkit_window.hpp"

namespace ovra::shell {
namespace {

// Handles to one window, gathered afresh for each call and used only during it, so a GdkWindow or
// scale that has changed since the last call is picked up.
struct Native {
  WebKitWindow* shell;
  GtkWindow* gtk;
  GdkWindow* gdk;  // null until the window is first shown
  int scale;
};

// A window without a GdkWindow has none of the states, so the queries built on this answer false
// for it.
bool has_state(const Native& w, GdkWindowState state) { return w.gdk && (gdk_window_get_state(w.gdk) & state) != 0; }

// The pointer in root-window coordinates of GDK (logical pixels), with its button state.
GdkDevice* pointer_of(GdkDisplay* display) { return gdk_seat_get_pointer(gdk_display_get_default_seat(display)); }

Json monitors_json(GdkDisplay* display) {
  Json list = Json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  }
  return list;
}

// Lets a look-up that found no monitor reach the page as null, since monitor_json needs a real
// one.
Json or_null(GdkMonitor* monitor) { return monitor ? monitor_json(monitor) : Json(nullptr); }

// Dark when the application prefers it or when the theme's name ends in a dark suffix:
// "Adwaita-dark" gives "dark", "Adwaita" gives "light" unless the preference is set. g_object_get
// hands over a newly allocated string, which GCharPtr frees.
std::string theme_name() {
  gboolean prefer_dark = FALSE;
  GCharPtr name;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               name.out(), nullptr);
  // The name property can be null, and a std::string must not be built from a null pointer.
  const std::string theme = name ? name.get() : "";
  return prefer_dark || theme.ends_with("-dark") || theme.ends_with("-Dark") ? "dark" : "light";
}

// Moves the window with the pointer while the primary button stays down. The page sends the
// call on the button press; once the button is already up there is nothing to drag, and a move
// started then would follow the pointer until the next click.
void start_dragging(const Native& w) {
  if (!w.gdk) return;
  GdkDisplay* display = gdk_window_get_display(w.gdk);
  GdkDevice* pointer = pointer_of(display);
  GdkModifierType mask{};
  // Only the modifier mask is wanted here; the button bit in it tells whether the press that led
  // to this call still lasts.
  gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return;
  int x = 0, y = 0;
  // The move starts from the pointer's root coordinates, which is what gtk_window_begin_move_drag
  // expects along with the button number.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(w.gtk, 1, x, y, GDK_CURRENT_TIME);
}

void toggle_maximize(const Native& w) {
  if (gtk_window_is_maximized(w.gtk)) {
    gtk_window_unmaximize(w.gtk);
  } else {
    gtk_window_maximize(w.gtk);
  }
}

}  // namespace

void WindowService::declare(ModuleCommands& commands) {
  // Each command acts on its target window and answers what `act` returns.
  const auto on = [&commands](std::string_view command, auto act) {
    // act is copied into the handler because the handler is called long after declare has
    // returned. Capturing on or act by reference here would leave it dangling.
    commands.on(command, [act](AppHandle& app, CommandCall& call) {
      auto target = target_window(app, call);
      // A label that names no window rejects the call before any GTK function sees a null pointer.
      if (!target) return call.responder.reject(target.error());
      GtkWindow* gtk = (*target)->gtk_window();
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
      call.responder.resolve(act(Native{*target, gtk, gdk, gtk_widget_get_scale_factor(GTK_WIDGET(gtk))}));
    });
  };
  // Takes a plain function, so only lambdas without captures fit; the page gets null once the
  // function has returned, which does not mean the window manager has already carried the request
  // out.
  const auto action = [&on](std::string_view command, void (*act)(const Native&)) {
    on(command, [act](const Native& w) {
      act(w);
      return Json(nullptr);
    });
  };

  // As the window manager's close button does: the window's close hook may keep it.
  action("close", [](const Native& w) { gtk_window_close(w.gtk); });
  action("hide", [](const Native& w) { w.shell->hide(); });
  action("show", [](const Native& w) { w.shell->show(); });
  action("set_focus", [](const Native& w) { w.shell->focus(); });
  action("minimize", [](const Native& w) { w.shell->minimize(); });
  action("maximize", [](const Native& w) { gtk_window_maximize(w.gtk); });
  action("unmaximize", [](const Native& w) { gtk_window_unmaximize(w.gtk); });
  action("internal_toggle_maximize", &toggle_maximize);
  action("start_dragging", &start_dragging);

  on("is_visible", [](const Native& w) { return Json(w.shell->is_visible()); });
  on("is_focused", [](const Native& w) { return Json(w.shell->has_focus()); });
  on("is_maximized", [](const Native& w) { return Json(static_cast<bool>(gtk_window_is_maximized(w.gtk))); });
  // Iconified, fullscreen and above are read from the GdkWindow's state, which follows what the
  // window manager reports rather than what was last requested.
  on("is_minimized", [](const Native& w) { return Json(has_state(w, GDK_WINDOW_STATE_ICONIFIED)); });
  on("is_fullscreen", [](const Native& w) { return Json(has_state(w, GDK_WINDOW_STATE_FULLSCREEN)); });
  on("is_always_on_top", [](const Native& w) { return Json(has_state(w, GDK_WINDOW_STATE_ABOVE)); });
  on("is_decorated", [](const Native& w) { return Json(static_cast<bool>(gtk_window_get_decorated(w.gtk))); });
  on("is_resizable", [](const Native& w) { return Json(static_cast<bool>(gtk_window_get_resizable(w.gtk))); });
  // X11 window managers maximize what may be resized and iconify any normal window.
  on("is_maximizable", [](const Native& w) { return Json(static_cast<bool>(gtk_window_get_resizable(w.gtk))); });
  on("is_minimizable", [](const Native&) { return Json(true); });
  on("is_closable", [](const Native& w) { return Json(static_cast<bool>(gtk_window_get_deletable(w.gtk))); });
  on("is_enabled",
     [](const Native& w) { return Json(static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk)))); });
  on("title", [](const Native& w) {
    // GTK returns null for a window that was never given a title; the page then gets an empty
    // string.
    const char* title = gtk_window_get_title(w.gtk);
    return Json(title ? title : "");
  });
  on("scale_factor", [](const Native& w) { return Json(static_cast<double>(w.scale)); });
  on("theme", [](const Native&) { return Json(theme_name()); });
  on("inner_position", [](const Native& w) {
    int x = 0, y = 0;
    // The origin is that of the window's content in root coordinates. Without a GdkWindow the
    // answer stays 0, 0.
    if (w.gdk) gdk_window_get_origin(w.gdk, &x, &y);
    return position_json(x * w.scale, y * w.scale);
  });
  on("outer_position", [](const Native& w) {
    GdkRectangle frame{};
    // Frame extents include the window manager's title bar and borders, so this can differ from
    // inner_position by their thickness.
    if (w.gdk) gdk_window_get_frame_extents(w.gdk, &frame);
    return position_json(frame.x * w.scale, frame.y * w.scale);
  });
  on("inner_size", [](const Native& w) {
    int width = 0, height = 0;
    gtk_window_get_size(w.gtk, &width, &height);
    return size_json(width * w.scale, height * w.scale);
  });
  on("outer_size", [](const Native& w) {
    GdkRectangle frame{};
    if (w.gdk) {
      // The frame is measured once there is a GdkWindow; before that no frame exists, and the
      // content size GTK holds is answered instead, the same as inner_size.
      gdk_window_get_frame_extents(w.gdk, &frame);
    } else {
      gtk_window_get_size(w.gtk, &frame.width, &frame.height);
    }
    return size_json(frame.width * w.scale, frame.height * w.scale);
  });
  on("current_monitor", [](const Native& w) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk));
    // The look-up needs a GdkWindow, so a window that has none yet is on no monitor and answers
    // null.
    return w.gdk ? or_null(gdk_display_get_monitor_at_window(display, w.gdk)) : Json(nullptr);
  });

  // Queries of the desktop rather than of one window.
  const auto desktop = [&commands](std::string_view command, auto answer) {
    // These handlers ignore the calling window and answer the call themselves, because some read
    // arguments and may reject.
    commands.on(command, [answer](AppHandle&, CommandCall& call) { answer(call, gdk_display_get_default()); });
  };
  desktop("available_monitors",
          [](CommandCall& call, GdkDisplay* display) { call.responder.resolve(monitors_json(display)); });
  desktop("primary_monitor", [](CommandCall& call, GdkDisplay* display) {
    // A display may have no primary monitor, which is answered as null.
    call.responder.resolve(or_null(gdk_display_get_primary_monitor(display)));
  });
  desktop("monitor_from_point", [](CommandCall& call, GdkDisplay* display) {
    auto x = number_argument(call, "x");
    auto y = number_argument(call, "y");
    if (!x || !y) return call.responder.reject(!x ? x.error() : y.error());
    // Physical pixels in, GDK's logical ones for the look-up; a point off every monitor has none.
    GdkMonitor* nearest = gdk_display_get_monitor_at_point(display, 0, 0);
    // One scale serves the whole look-up: that of the monitor at, or closest to, the logical
    // origin, or 1 when there is no monitor.
    const int scale = nearest ? gdk_monitor_get_scale_factor(nearest) : 1;
    // At scale 2 a physical x of 3000 becomes 1500, which falls on a monitor spanning 0 to 1920.
    const int lx = static_cast<int>(*x) / scale, ly = static_cast<int>(*y) / scale;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area{};
      gdk_monitor_get_geometry(monitor, &area);
      // The right and bottom edges are excluded, so with two monitors side by side, each 1920
      // wide, a logical x of 1920 belongs to the second alone.
      if (lx >= area.x && ly >= area.y && lx < area.x + area.width && ly < area.y + area.height) {
        return call.responder.resolve(monitor_json(monitor));
      }
    }
    call.responder.resolve(nullptr);
  });
  desktop("cursor_position", [](CommandCall& call, GdkDisplay* display) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer_of(display), nullptr, &x, &y);
    // The scale is that of the monitor under the pointer: a logical 700 on a monitor of scale 2 is
    // answered as 1400.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    call.responder.resolve(position_json(x * scale, y * scale));
  });
  commands.on("get_all_windows", [](AppHandle& app, CommandCall& call) {
    Json labels = Json::array();
    // The answer follows the order of known_window_labels and holds only labels whose window
    // exists now.
    for (const auto& label : known_window_labels()) {
      if (app.window(label)) labels.push_back(label);
    }
    call.responder.resolve(labels);
  });
  commands.on("create", [](AppHandle& app, CommandCall& call) { create_window_for(app, call); });
}

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }

}  // namespace ovra::shell
