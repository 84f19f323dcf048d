// The tray's menu under a real X server and session bus: what counts as the user choosing an item,
// in the GTK menu and in the copy a StatusNotifierItem host reads over dbusmenu.
#include "desktop/gtk_tray.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "shell/gobject_ptr.hpp"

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
  auto tray = make_gtk_tray("Ovra");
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

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A host of its own on the bus, calling the tray's menu while the tray's main loop runs.
class MenuHost {
 public:
  explicit MenuHost(std::string tray_name)
      : tray_(std::move(tray_name)),
        connection_(shell::adopt(
            g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, nullptr))) {}

  bool connected() const { return static_cast<bool>(connection_); }

  // The "toggle-state" of the item with this label, -1 when it has none.
  int toggle_state(const std::string& label) {
    VariantPtr layout = call("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    VariantPtr root(g_variant_get_child_value(layout.get(), 1));
    VariantPtr children(g_variant_get_child_value(root.get(), 2));
    for (gsize index = 0; index < g_variant_n_children(children.get()); ++index) {
      VariantPtr boxed(g_variant_get_child_value(children.get(), index));
      VariantPtr child(g_variant_get_variant(boxed.get()));
      VariantPtr properties(g_variant_get_child_value(child.get(), 1));
      const char* text = nullptr;
      if (!g_variant_lookup(properties.get(), "label", "&s", &text) || label != text) continue;
      gint32 state = -1;
      g_variant_lookup(properties.get(), "toggle-state", "i", &state);
      ids_[label] = g_variant_get_int32(VariantPtr(g_variant_get_child_value(child.get(), 0)).get());
      return state;
    }
    ADD_FAILURE() << "no item " << label;
    return -1;
  }

  void click(const std::string& label) {
    toggle_state(label);
    call("Event", g_variant_new("(isvu)", ids_[label], "clicked", g_variant_new_int32(0), 0u));
  }

  // The menu is exported once the tray's side has the bus in its main loop.
  void wait_for_menu() {
    for (;;) {
      VariantPtr reply = try_call("org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
      const char* xml = nullptr;
      if (reply) g_variant_get(reply.get(), "(&s)", &xml);
      if (xml && std::string(xml).find("com.canonical.dbusmenu") != std::string::npos) return;
    }
  }

 private:
  VariantPtr call(const char* method, GVariant* parameters) {
    shell::GErrorSlot error;
    VariantPtr reply = try_call("com.canonical.dbusmenu", method, parameters, error.out());
    EXPECT_TRUE(reply) << method << ": " << error.message();
    return reply;
  }

  VariantPtr try_call(const char* interface, const char* method, GVariant* parameters, GError** error = nullptr) {
    GAsyncResult* result = nullptr;
    g_dbus_connection_call(
        connection_.get(), tray_.c_str(), "/MenuBar", interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr,
        [](GObject*, GAsyncResult* done, gpointer out) {
          *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(done));
        },
        &result);
    while (!result) g_main_context_iteration(nullptr, TRUE);
    auto owned = shell::adopt(result);
    return VariantPtr(g_dbus_connection_call_finish(connection_.get(), owned.get(), error));
  }

  std::string tray_;
  shell::GObjectPtr<GDBusConnection> connection_;
  std::map<std::string, gint32> ids_;
};

TEST(GtkTray, TheExportedMenuAndTheGtkMenuShareOneMarkAndAHostsClickIsOneChoice) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  auto bus = shell::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  ASSERT_TRUE(bus);
  auto tray = make_gtk_tray("Ovra");
  auto item = tray->add_check_item("autostart", "Start at Launch", false);
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray->add_item("quit", "Quit"));
  std::vector<std::string> chosen;
  ASSERT_TRUE(tray->show({.on_menu = [&](const std::string& id) { chosen.push_back(id); }, .on_icon = {}}));
  MenuHost host(g_dbus_connection_get_unique_name(bus.get()));
  ASSERT_TRUE(host.connected());
  host.wait_for_menu();
  EXPECT_EQ(host.toggle_state("Start at Launch"), 0);
  EXPECT_EQ(host.toggle_state("Quit"), -1);

  // The host's click turns the mark over before the handler runs, as the GTK menu does.
  host.click("Start at Launch");
  while (chosen.empty()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(chosen, std::vector<std::string>{"autostart"});
  EXPECT_EQ((*item)->checked().value(), true);
  EXPECT_EQ(host.toggle_state("Start at Launch"), 1);

  // A mark set from code, and the user's choice in the GTK menu, reach the host too.
  ASSERT_TRUE((*item)->set_checked(false));
  EXPECT_EQ(host.toggle_state("Start at Launch"), 0);
  gtk_menu_item_activate(menu_item("Start at Launch"));
  EXPECT_EQ(host.toggle_state("Start at Launch"), 1);
  EXPECT_EQ(chosen, (std::vector<std::string>{"autostart", "autostart"}));
}

}  // namespace
}  // namespace ovra::desktop
