// The tray's one menu, seen two ways: a GtkMenu that Ovra pops up itself (XEmbed icon, or a
// StatusNotifierItem host that asks for the context menu), and the same items exported as
// com.canonical.dbusmenu for hosts that draw the menu themselves. A choice in either is one choice.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/tray.hpp"
#include "shell/gobject_ptr.hpp"

namespace ovra::desktop {

class TrayMenu {
 public:
  TrayMenu();
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  void add_item(std::string_view id, std::string_view text);
  std::shared_ptr<TrayCheckItem> add_check_item(std::string_view id, std::string_view text, bool checked);

  // Builds the GTK menu from the items so far; `chosen` gets the item id, after a check item has
  // turned its mark over.
  void build(std::function<void(const std::string& id)> chosen);
  // Exports the items on the session bus at `path`, once built.
  void export_as(const char* path);

  GtkMenu* gtk_menu() const { return menu_.get(); }
  // At this point of the screen; at the pointer for 0, 0.
  void pop_up(int x, int y);

  struct Item;

 private:
  std::vector<std::unique_ptr<Item>> items_;
  std::function<void(const std::string&)> chosen_;
  shell::GObjectPtr<GtkMenu> menu_;
  struct Exported;
  std::unique_ptr<Exported> exported_;
};

}  // namespace ovra::desktop
