/*
 * Keeps one list of items in two forms, a GTK widget and a libdbusmenu item, and leads an
 * activation of either to the same chosen callback. Items are added first; build then puts the
 * widgets into a GTK menu, and export_as serves the other form on D-Bus. A check item's mark lives
 * in the GTK widget and is copied to the exported item after each change. Signal handlers get raw
 * Item pointers, which hold because each Item is allocated separately and stays in the list.
 */
#include "desktop/tray_menu.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <utility>

#include "base/callback_guard.hpp"
#include "shell/signal_connection.hpp"

namespace ovra::desktop {
namespace {

using shell::GObjectPtr;

// Declared ahead because CheckMark needs this function's address to block its handler.
void on_gtk_activate(GtkMenuItem*, TrayMenu::Item* item);
void on_dbus_activate(DbusmenuMenuitem*, guint timestamp, TrayMenu::Item* item);

int toggle_state(bool checked) {
  return checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED;
}

// A check item's mark: the GTK item holds it, the exported one follows. Shared with whoever
// holds the "Start at Launch" handle, which may outlive the menu.
class CheckMark final : public TrayCheckItem {
 public:
  // Holds its own references to both objects, so a handle kept after the menu is gone still points
  // at live objects.
  CheckMark(GObjectPtr<GtkCheckMenuItem> widget, GObjectPtr<DbusmenuMenuitem> exported)
      : widget_(std::move(widget)), exported_(std::move(exported)) {}

  Result<bool> checked() const override { return mark(); }
  Result<void> set_checked(bool checked) override {
    // GTK announces a mark set from code as an activation; only the user's choice is one.
    auto handler = reinterpret_cast<gpointer>(&on_gtk_activate);
    // Matches by function address alone, so it affects only handlers connected under that address.
    // Before build has connected any, it matches nothing and the mark is simply set.
    g_signal_handlers_block_matched(widget_.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
    gtk_check_menu_item_set_active(widget_.get(), checked);
    g_signal_handlers_unblock_matched(widget_.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
    export_mark();
    return {};
  }

  bool mark() const { return gtk_check_menu_item_get_active(widget_.get()) != FALSE; }
  // Reads the widget instead of taking a value, so the exported state cannot differ from what GTK
  // really holds.
  void export_mark() {
    dbusmenu_menuitem_property_set_int(exported_.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE, toggle_state(mark()));
  }

 private:
  GObjectPtr<GtkCheckMenuItem> widget_;
  GObjectPtr<DbusmenuMenuitem> exported_;
};

}  // namespace

// The menu pointer does not own; the TrayMenu owns its items and cannot be copied. The connections
// come last so that they are destroyed first, while the objects they are connected to still exist.
struct TrayMenu::Item {
  TrayMenu* menu;
  std::string id;
  GObjectPtr<GtkMenuItem> widget;
  GObjectPtr<DbusmenuMenuitem> exported;
  std::shared_ptr<CheckMark> mark;  // check items only
  shell::SignalConnection gtk_activated;
  shell::SignalConnection dbus_activated;

  void choose() {
    guard_callback("tray callback failed", [&] {
      if (menu->chosen_) menu->chosen_(id);
    });
  }
};

// Defined here so that the header needs no libdbusmenu types.
struct TrayMenu::Exported {
  GObjectPtr<DbusmenuServer> server;
  GObjectPtr<DbusmenuMenuitem> root;
};

namespace {

// The GTK menu turns a check item's mark over before it announces the activation.
void on_gtk_activate(GtkMenuItem*, TrayMenu::Item* item) {
  // The widget already has the new mark, so it is only copied across; turning it over here would
  // undo the user's choice.
  if (item->mark) item->mark->export_mark();
  item->choose();
}

// A host's click on an exported item: a check item turns over here, as the GTK one does itself.
void on_dbus_activate(DbusmenuMenuitem*, guint, TrayMenu::Item* item) {
  // With the mark off, this sets it on while the GTK handler is blocked, so the choice is
  // announced once, by the line below.
  if (item->mark) (void)item->mark->set_checked(!item->mark->mark());
  item->choose();
}

// Makes both forms of an item with the same label, not yet connected to any signal. The view is
// copied into a string because the C calls need a terminating null.
std::unique_ptr<TrayMenu::Item> new_item(TrayMenu* menu, std::string_view id, std::string_view text,
                                         GtkWidget* widget) {
  auto item = std::make_unique<TrayMenu::Item>();
  item->menu = menu;
  item->id = id;
  // New widgets are floating; sinking the reference turns it into an owned one that the pointer
  // can adopt.
  item->widget = shell::adopt(GTK_MENU_ITEM(g_object_ref_sink(widget)));
  item->exported = shell::adopt(dbusmenu_menuitem_new());
  dbusmenu_menuitem_property_set(item->exported.get(), DBUSMENU_MENUITEM_PROP_LABEL, std::string(text).c_str());
  return item;
}

}  // namespace

TrayMenu::TrayMenu() = default;

TrayMenu::~TrayMenu() {
  // Each item's connections go with the item.
  if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_.get()));
}

void TrayMenu::add_item(std::string_view id, std::string_view text) {
  items_.push_back(new_item(this, id, text, gtk_menu_item_new_with_label(std::string(text).c_str())));
}

std::shared_ptr<TrayCheckItem> TrayMenu::add_check_item(std::string_view id, std::string_view text, bool checked) {
  GtkWidget* widget = gtk_check_menu_item_new_with_label(std::string(text).c_str());
  // No handler is connected yet, so setting the initial mark announces nothing.
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
  auto item = new_item(this, id, text, widget);
  dbusmenu_menuitem_property_set(item->exported.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                 DBUSMENU_MENUITEM_TOGGLE_CHECK);
  item->mark = std::make_shared<CheckMark>(shell::retain(GTK_CHECK_MENU_ITEM(item->widget.get())),
                                           shell::retain(item->exported.get()));
  item->mark->export_mark();
  // Taken before the push, because item is empty once it has been moved into the list.
  std::shared_ptr<TrayCheckItem> handle = item->mark;
  items_.push_back(std::move(item));
  return handle;
}

// Connects the handlers only now, after the callback is stored. Items added later would get
// neither a place in this menu nor a handler.
void TrayMenu::build(std::function<void(const std::string& id)> chosen) {
  chosen_ = std::move(chosen);
  menu_ = shell::adopt(GTK_MENU(g_object_ref_sink(gtk_menu_new())));
  for (auto& item : items_) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), GTK_WIDGET(item->widget.get()));
    gtk_widget_show(GTK_WIDGET(item->widget.get()));
    item->gtk_activated =
        shell::SignalConnection::connect<&on_gtk_activate>(item->widget.get(), "activate", item.get());
  }
}

// Hangs the items under a root of their own and connects them before the server gets that root, so
// a host is served the complete menu.
void TrayMenu::export_as(const char* path) {
  exported_ = std::make_unique<Exported>();
  exported_->root = shell::adopt(dbusmenu_menuitem_new());
  for (auto& item : items_) {
    dbusmenu_menuitem_child_append(exported_->root.get(), item->exported.get());
    item->dbus_activated = shell::SignalConnection::connect<&on_dbus_activate>(
        item->exported.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, item.get());
  }
  exported_->server = shell::adopt(dbusmenu_server_new(path));
  dbusmenu_server_set_root(exported_->server.get(), exported_->root.get());
}

// Asked for over D-Bus, the popup has no input event to take its place from.
void TrayMenu::pop_up(int x, int y) {
  GdkWindow* root = gdk_get_default_root_window();
  // A one-pixel rectangle stands for the point. For 0, 0 its corner is replaced by the pointer's
  // position: with the pointer at 640, 20 the menu's top left corner is placed there.
  GdkRectangle at{x, y, 1, 1};
  if (x == 0 && y == 0) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(root)));
    gdk_window_get_device_position(root, pointer, &at.x, &at.y, nullptr);
  }
  gtk_menu_popup_at_rect(menu_.get(), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace ovra::desktop
