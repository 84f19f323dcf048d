#include "desktop/gtk_tray.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "base/callback_guard.hpp"
#include "desktop/app_icon.hpp"
#include "shell/gobject_ptr.hpp"

// GtkStatusIcon is deprecated in GTK 3 but is the one way to reach an XEmbed system tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace ovra::desktop {
namespace {

using shell::GObjectPtr;

// A menu item chosen by the user; a check item has turned its mark over before this runs.
void on_item_activate(GtkMenuItem*, gpointer item);

class GtkCheckItem final : public TrayCheckItem {
 public:
  explicit GtkCheckItem(GObjectPtr<GtkCheckMenuItem> item) : item_(std::move(item)) {}
  Result<bool> checked() const override { return gtk_check_menu_item_get_active(item_.get()) != FALSE; }
  Result<void> set_checked(bool checked) override {
    // GTK announces a mark set from code as an activation; only the user's choice is one.
    auto handler = reinterpret_cast<gpointer>(&on_item_activate);
    g_signal_handlers_block_matched(item_.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
    gtk_check_menu_item_set_active(item_.get(), checked);
    g_signal_handlers_unblock_matched(item_.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
    return {};
  }

 private:
  GObjectPtr<GtkCheckMenuItem> item_;
};

class GtkTray final : public Tray {
 public:
  GtkTray() = default;
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  ~GtkTray() override {
    if (icon_) g_signal_handlers_disconnect_by_data(icon_.get(), this);
    if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_.get()));
  }

  Result<void> add_item(std::string_view id, std::string_view text) override {
    add(id, gtk_menu_item_new_with_label(std::string(text).c_str()));
    return {};
  }

  Result<std::shared_ptr<TrayCheckItem>> add_check_item(std::string_view id, std::string_view text,
                                                        bool checked) override {
    GtkWidget* widget = gtk_check_menu_item_new_with_label(std::string(text).c_str());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
    add(id, widget);
    return std::shared_ptr<TrayCheckItem>(std::make_shared<GtkCheckItem>(shell::retain(GTK_CHECK_MENU_ITEM(widget))));
  }

  Result<void> show(TrayCallbacks callbacks) override {
    if (icon_) return fail("the tray icon is already shown");
    callbacks_ = std::move(callbacks);

    GList* icons = gtk_window_get_default_icon_list();
    if (!icons) {
      gtk_window_set_default_icon(app_icon_pixbuf(32).get());
      icons = gtk_window_get_default_icon_list();
    }
    auto image = shell::adopt(gdk_pixbuf_copy(GDK_PIXBUF(icons->data)));
    g_list_free(icons);

    menu_ = shell::adopt(GTK_MENU(g_object_ref_sink(gtk_menu_new())));
    for (auto& entry : items_) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), GTK_WIDGET(entry->widget.get()));
      gtk_widget_show(GTK_WIDGET(entry->widget.get()));
      g_signal_connect(entry->widget.get(), "activate", G_CALLBACK(&on_item_activate), entry.get());
    }

    icon_ = shell::adopt(gtk_status_icon_new_from_pixbuf(image.get()));
    g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(&GtkTray::on_button), this);
    g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(&GtkTray::on_button), this);
    g_signal_connect(icon_.get(), "popup-menu", G_CALLBACK(&GtkTray::on_popup_menu), this);
    return {};
  }

 private:
  friend void on_item_activate(GtkMenuItem*, gpointer item);

  struct Item {
    GtkTray* tray;
    std::string id;
    GObjectPtr<GtkMenuItem> widget;
  };

  void add(std::string_view id, GtkWidget* widget) {
    auto owned = shell::adopt(GTK_MENU_ITEM(g_object_ref_sink(widget)));
    items_.push_back(std::make_unique<Item>(Item{this, std::string(id), std::move(owned)}));
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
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

  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    gtk_menu_popup(tray->menu_.get(), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  }

  std::vector<std::unique_ptr<Item>> items_;
  TrayCallbacks callbacks_;
  GObjectPtr<GtkMenu> menu_;
  GObjectPtr<GtkStatusIcon> icon_;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<GtkTray::Item*>(data);
  guard_callback("tray callback failed", [&] {
    if (item->tray->callbacks_.on_menu) item->tray->callbacks_.on_menu(item->id);
  });
}

}  // namespace

std::shared_ptr<Tray> make_gtk_tray() { return std::make_shared<GtkTray>(); }

}  // namespace ovra::desktop

G_GNUC_END_IGNORE_DEPRECATIONS
