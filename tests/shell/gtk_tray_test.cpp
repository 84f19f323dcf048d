// The tray's menu under a real X server: what counts as the user choosing an item.
#include "desktop/gtk_tray.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace ovra::desktop {
namespace {

// The tray's menu item with this label, found through the menu's own toplevel.
GtkMenuItem* menu_item(const std::string& label) {
  GtkMenuItem* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* window = toplevels; window && !found; window = window->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
    if (!child || !GTK_IS_MENU(child)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* entry = items; entry && !found; entry = entry->next) {
      if (label == gtk_menu_item_get_label(GTK_MENU_ITEM(entry->data))) found = GTK_MENU_ITEM(entry->data);
    }
    g_list_free(items);
  }
  g_list_free(toplevels);
  return found;
}

TEST(GtkTray, OnlyTheUsersChoiceOfACheckItemReachesTheMenuHandler) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  auto tray = make_gtk_tray();
  auto item = tray->add_check_item("autostart", "Start at Launch", true);
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray->add_item("quit", "Quit"));
  std::vector<std::string> chosen;
  ASSERT_TRUE(tray->show({.on_menu = [&](const std::string& id) { chosen.push_back(id); }, .on_icon = {}}));

  // The mark set from code, as after a failed change or a change made in the settings.
  ASSERT_TRUE((*item)->set_checked(false));
  ASSERT_TRUE((*item)->set_checked(true));
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ((*item)->checked().value(), true);

  // A click on an item ends in its activation: the check item turns its mark over first.
  GtkMenuItem* autostart = menu_item("Start at Launch");
  GtkMenuItem* quit = menu_item("Quit");
  ASSERT_NE(autostart, nullptr);
  ASSERT_NE(quit, nullptr);
  gtk_menu_item_activate(autostart);
  EXPECT_EQ((*item)->checked().value(), false);
  gtk_menu_item_activate(quit);
  EXPECT_EQ(chosen, (std::vector<std::string>{"autostart", "quit"}));
}

}  // namespace
}  // namespace ovra::desktop
