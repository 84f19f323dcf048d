#include "desktop/gtk_tray.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

#include "base/callback_guard.hpp"
#include "build_settings.hpp"
#include "desktop/app_icon.hpp"
#include "desktop/status_notifier_item.hpp"
#include "desktop/tray_menu.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/signal_connection.hpp"

// GtkStatusIcon is deprecated in GTK 3 but is the one way to reach an XEmbed system tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace ovra::desktop {
namespace {

using shell::GObjectPtr;

constexpr const char* kMenuPath = "/MenuBar";
// The name the install gives the icon in the hicolor theme.
constexpr const char* kIconName = "ovra";

// The application's default window icon, in every size it was given.
std::vector<GObjectPtr<GdkPixbuf>> default_icons() {
  GList* icons = gtk_window_get_default_icon_list();
  if (!icons) {
    gtk_window_set_default_icon(app_icon_pixbuf(32).get());
    icons = gtk_window_get_default_icon_list();
  }
  std::vector<GObjectPtr<GdkPixbuf>> images;
  for (GList* icon = icons; icon; icon = icon->next) images.push_back(shell::retain(GDK_PIXBUF(icon->data)));
  g_list_free(icons);
  return images;
}

class GtkTray final : public Tray {
 public:
  explicit GtkTray(std::string title) : title_(std::move(title)) {}
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;
  ~GtkTray() override { drop_xembed_icon(); }

  Result<void> add_item(std::string_view id, std::string_view text) override {
    menu_.add_item(id, text);
    return {};
  }

  Result<std::shared_ptr<TrayCheckItem>> add_check_item(std::string_view id, std::string_view text,
                                                        bool checked) override {
    return menu_.add_check_item(id, text, checked);
  }

  Result<void> show(TrayCallbacks callbacks) override {
    if (shown_) return fail("the tray icon is already shown");
    shown_ = true;
    callbacks_ = std::move(callbacks);
    images_ = default_icons();
    menu_.build([this](const std::string& id) {
      if (callbacks_.on_menu) callbacks_.on_menu(id);
    });
    // Without a session bus there is no StatusNotifierItem host either.
    shell::GErrorSlot error;
    auto bus = shell::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) return show_xembed_icon();
    menu_.export_as(kMenuPath);
    auto item = StatusNotifierItem::publish(bus.get(), item_properties(), item_callbacks());
    if (!item) {
      std::fprintf(stderr, "%s\n", item.error().c_str());
      return show_xembed_icon();
    }
    // The XEmbed icon waits for the watcher's first answer, so a desktop hosting the item never
    // sees both.
    item_ = std::move(*item);
    return {};
  }

 private:
  StatusNotifierProperties item_properties() const {
    StatusNotifierProperties properties;
    properties.id = build::identifier;
    properties.title = title_;
    properties.icon_name = kIconName;
    properties.menu_path = kMenuPath;
    for (const auto& image : images_) properties.pixmaps.push_back(icon_pixmap(image.get()));
    return properties;
  }

  // A host's clicks reach the handler as the XEmbed icon's would: press, then release.
  void click(MouseButton button) {
    if (!callbacks_.on_icon) return;
    callbacks_.on_icon({.kind = TrayEventKind::click, .button = button, .released = false});
    callbacks_.on_icon({.kind = TrayEventKind::click, .button = button, .released = true});
  }

  StatusNotifierCallbacks item_callbacks() {
    return {.activate = [this] { click(MouseButton::left); },
            .secondary_activate = [this] { click(MouseButton::middle); },
            .context_menu = [this](int x, int y) { menu_.pop_up(x, y); },
            // The watcher went away (a panel that quits or restarts): the XEmbed icon at once,
            // dropped again when a watcher takes the item back. A panel that restarts hosts
            // neither meanwhile, so waiting for it would only leave the user without an icon.
            .hosted =
                [this](bool hosted) {
                  if (hosted) {
                    drop_xembed_icon();
                  } else if (auto shown = show_xembed_icon(); !shown) {
                    std::fprintf(stderr, "%s\n", shown.error().c_str());
                  }
                }};
  }

  Result<void> show_xembed_icon() {
    if (icon_) return {};
    if (images_.empty()) return fail("Failed to create the tray icon: no application icon");
    icon_ = shell::adopt(gtk_status_icon_new_from_pixbuf(images_.front().get()));
    if (!icon_) return fail("Failed to create the tray icon");
    icon_signals_.push_back(shell::SignalConnection::connect<&on_button>(icon_.get(), "button-press-event", this));
    icon_signals_.push_back(shell::SignalConnection::connect<&on_button>(icon_.get(), "button-release-event", this));
    icon_signals_.push_back(shell::SignalConnection::connect<&on_popup_menu>(icon_.get(), "popup-menu", this));
    return {};
  }

  void drop_xembed_icon() {
    if (!icon_) return;
    icon_signals_.clear();
    gtk_status_icon_set_visible(icon_.get(), FALSE);
    icon_.reset();
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, GtkTray* tray) {
    TrayClickEvent click;
    click.kind = event->type == GDK_2BUTTON_PRESS ? TrayEventKind::double_click : TrayEventKind::click;
    click.button = event->button == 1   ? MouseButton::left
                   : event->button == 3 ? MouseButton::right
                                        : MouseButton::middle;
    click.released = event->type == GDK_BUTTON_RELEASE;
    guard_callback("tray callback failed", [&] {
      if (tray->callbacks_.on_icon) tray->callbacks_.on_icon(click);
    });
    return FALSE;  // the icon's own handling goes on: a right press asks for the menu
  }

  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, GtkTray* tray) {
    gtk_menu_popup(tray->menu_.gtk_menu(), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  }

  std::string title_;
  bool shown_ = false;
  TrayCallbacks callbacks_;
  std::vector<GObjectPtr<GdkPixbuf>> images_;
  TrayMenu menu_;
  std::unique_ptr<StatusNotifierItem> item_;
  GObjectPtr<GtkStatusIcon> icon_;
  std::vector<shell::SignalConnection> icon_signals_;
};

}  // namespace

std::shared_ptr<Tray> make_gtk_tray(std::string product_name) {
  return std::make_shared<GtkTray>(std::move(product_name));
}

}  // namespace ovra::desktop

G_GNUC_END_IGNORE_DEPRECATIONS
