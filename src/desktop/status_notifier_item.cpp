/*
 * Puts a tray item on a D-Bus connection and keeps it registered with whichever process owns the
 * watcher's name. Publishing exports an object whose property reads and method calls GDBus passes
 * to static functions, and then watches the name. An owner that appears is sent a registration
 * call, and its answer, or the owner's disappearance, reaches the hosted callback. The state sits
 * in one heap-allocated Private, whose raw address is the user data of these callbacks, so its
 * destructor has to end them before the memory goes.
 */
#include "desktop/status_notifier_item.hpp"

#include <cstdio>
#include <utility>

#include "base/callback_guard.hpp"
#include "shell/gobject_ptr.hpp"

namespace ovra::desktop {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
// This name has to match the interface name in the XML below, because publish looks the interface
// up by it.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Serves both as the bus name to watch and as the interface name of the registration call.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus uses this description to check incoming calls, so an undeclared method or wrong argument
// types do not get to on_method_call. Each property declared here needs a branch in
// Private::property that returns the same type; without one, a read of it ends in an
// unknown-property error.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

struct NodeInfoUnref {
  void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
};

// The element type is passed explicitly because an empty array has no child to take it from.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Returns a floating variant, which the caller or GDBus takes over. The builder gets the full
// array type up front, so an empty vector still gives a valid empty a(iiay).
GVariant* pixmaps_variant(const std::vector<IconPixmap>& pixmaps) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& pixmap : pixmaps) {
    // The pixel bytes are copied into the variant as one block with element size 1. The result is
    // floating, and the "@ay" below consumes it, so it needs no unref here.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace

// Repacks the image row by row into tightly packed four-byte pixels, alpha first. A 22 by 22 image
// gives 22 * 22 * 4 = 1936 bytes, whatever padding the source rows have.
IconPixmap icon_pixmap(GdkPixbuf* image) {
  IconPixmap pixmap;
  pixmap.width = gdk_pixbuf_get_width(image);
  pixmap.height = gdk_pixbuf_get_height(image);
  const int channels = gdk_pixbuf_get_n_channels(image);
  // Rows may end in padding, so the next row starts a whole stride further on, not width *
  // channels bytes further on.
  const int stride = gdk_pixbuf_get_rowstride(image);
  const bool alpha = gdk_pixbuf_get_has_alpha(image) != FALSE;
  const guint8* pixels = gdk_pixbuf_read_pixels(image);
  pixmap.argb.reserve(static_cast<std::size_t>(pixmap.width) * pixmap.height * 4);
  for (int y = 0; y < pixmap.height; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < pixmap.width; ++x) {
      const guint8* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
      // GdkPixbuf stores R, G, B and then an optional alpha. The pixel 10, 20, 30 with alpha 128
      // becomes 128, 10, 20, 30; without an alpha channel it becomes 255, 10, 20, 30, and pixel[3]
      // is not read, since it would belong to the next pixel or the padding.
      pixmap.argb.insert(pixmap.argb.end(), {alpha ? pixel[3] : guint8{255}, pixel[0], pixel[1], pixel[2]});
    }
  }
  return pixmap;
}

struct StatusNotifierItem::Private {
  shell::GObjectPtr<GDBusConnection> connection;
  StatusNotifierProperties properties;
  StatusNotifierCallbacks callbacks;
  std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> node;
  // 0 means not exported; GDBus gives no valid registration that id.
  guint object_id = 0;
  // 0 means no watch, as when publish fails before it gets that far.
  guint watch_id = 0;
  // The registration in flight; cancelled when the watcher goes away before it answers.
  shell::GObjectPtr<GCancellable> registering;

  // Runs before the members are destroyed, so the connection is still there for the unregister
  // call. Both ids are tested because a failed publish destroys a half-filled Private.
  ~Private() {
    // The answer still arrives after this, as a cancelled error, and on_registered then returns
    // without using its pointer to this object.
    if (registering) g_cancellable_cancel(registering.get());
    if (watch_id) g_bus_unwatch_name(watch_id);
    if (object_id) g_dbus_connection_unregister_object(connection.get(), object_id);
  }

  // Passes the state on if a hosted callback was given. It goes through guard_callback because the
  // callers are themselves callbacks run by GLib.
  void report(bool hosted) {
    guard_callback("tray callback failed", [&] {
      if (callbacks.hosted) callbacks.hosted(hosted);
    });
  }

  // Sends the registration to the owner's unique name, so it reaches the very process that
  // appeared, even if the well-known name changes hands meanwhile. A call still in flight is
  // cancelled first, so only the newest one reports a result. The call is asynchronous with the
  // default timeout (-1), and the main loop delivers the answer to on_registered.
  void register_with(const char* watcher_owner) {
    if (registering) g_cancellable_cancel(registering.get());
    registering = shell::adopt(g_cancellable_new());
    // The unique name: the watcher then finds the item at the standard path.
    g_dbus_connection_call(connection.get(), watcher_owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", g_dbus_connection_get_unique_name(connection.get())), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, registering.get(), &Private::on_registered, this);
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    shell::GErrorSlot slot;
    // The finish call has to come first, even for a cancelled registration, because it yields the
    // error that tells the cases apart. The reply carries nothing of use and is only released.
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, slot.out());
    if (reply) g_variant_unref(reply);
    const shell::GErrorPtr error = slot.take();
    // A cancelled call must leave data alone: the Private may be destroyed already, or its
    // registering member may belong to a newer call that the reset below would drop.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<Private*>(data);
    self->registering.reset();
    if (error) std::fprintf(stderr, "The tray's StatusNotifierWatcher refused the item: %s\n", error->message);
    self->report(!error);
  }

  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    static_cast<Private*>(data)->register_with(owner);
  }

  // GLib also calls this soon after the watch starts if nobody owns the name, which is how a
  // desktop without a watcher gets its first false. A pending registration is cancelled and stays
  // silent, so the loss is reported once, from here.
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Private*>(data);
    if (self->registering) g_cancellable_cancel(self->registering.get());
    self->registering.reset();
    self->report(false);
  }

  // Builds a new floating variant on each read, of the type the XML declares for that name. A null
  // result means the name is unknown, and on_get_property turns it into an error.
  GVariant* property(const gchar* name) const {
    const std::string_view wanted = name;
    if (wanted == "Category") return g_variant_new_string("ApplicationStatus");
    if (wanted == "Id") return g_variant_new_string(properties.id.c_str());
    // Takes the text from the properties given to publish, which nothing here changes later, so
    // repeated reads agree.
    if (wanted == "Title") return g_variant_new_string(properties.title.c_str());
    if (wanted == "Status") return g_variant_new_string("Active");
    if (wanted == "WindowId") return g_variant_new_int32(0);
    if (wanted == "IconName") return g_variant_new_string(properties.icon_name.c_str());
    if (wanted == "IconPixmap") return pixmaps_variant(properties.pixmaps);
    if (wanted == "OverlayIconPixmap" || wanted == "AttentionIconPixmap") return no_pixmaps();
    if (wanted == "IconThemePath" || wanted == "OverlayIconName" || wanted == "AttentionIconName" ||
        wanted == "AttentionMovieName")
      return g_variant_new_string("");
    // No tooltip: an empty title and text.
    if (wanted == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), "", "");
    // False tells the host that a primary click is an activation of its own and not just a way to
    // open the menu.
    if (wanted == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (wanted == "Menu") return g_variant_new_object_path(properties.menu_path.c_str());
    return nullptr;
  }

  // GDBus requires the error to be set whenever null is returned, so the two always go together
  // here. A returned floating value passes to GDBus.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError** error, gpointer data) {
    GVariant* value = static_cast<Private*>(data)->property(name);
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
    return value;
  }

  // Sends a host's click to the matching callback. A method without a branch, such as Scroll, or
  // one whose callback is unset, gets its empty reply and has no other effect.
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Private*>(data);
    // Answered first: the handlers may show a window or a menu, and the host waits on the reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const std::string_view name = method;
    guard_callback("tray callback failed", [&] {
      if (name == "Activate" && self->callbacks.activate) {
        self->callbacks.activate();
      } else if (name == "SecondaryActivate" && self->callbacks.secondary_activate) {
        self->callbacks.secondary_activate();
      } else if (name == "ContextMenu" && self->callbacks.context_menu) {
        gint32 x = 0;
        gint32 y = 0;
        // The XML declares two int32 arguments for ContextMenu and GDBus has checked them, so the
        // format string fits.
        g_variant_get(parameters, "(ii)", &x, &y);
        self->callbacks.context_menu(x, y);
      }
    });
  }
};

// Fills the state, exports the object and only then watches for the watcher. That order matters: a
// watcher may read the item's properties as soon as it is registered, so the object must be there
// first. On failure the unique_ptr destroys the state, which undoes whatever was set up.
Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::publish(GDBusConnection* connection,
                                                                        StatusNotifierProperties properties,
                                                                        StatusNotifierCallbacks callbacks) {
  auto self = std::make_unique<Private>();
  self->connection = shell::retain(connection);
  self->properties = std::move(properties);
  self->callbacks = std::move(callbacks);

  shell::GErrorSlot error;
  self->node.reset(g_dbus_node_info_new_for_xml(kIntrospection, error.out()));
  if (!self->node) return fail(std::string("Failed to describe the tray item: ") + error.message());
  static const GDBusInterfaceVTable vtable = {&Private::on_method_call, &Private::on_get_property, nullptr, {}};
  // The raw self.get() stays valid when self is moved into the returned item, because the move
  // transfers the pointer and not the object.
  self->object_id = g_dbus_connection_register_object(
      connection, kItemPath, g_dbus_node_info_lookup_interface(self->node.get(), kItemInterface), &vtable, self.get(),
      nullptr, error.out());
  if (!self->object_id) return fail(std::string("Failed to export the tray item: ") + error.message());

  self->watch_id =
      g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &Private::on_watcher_appeared, &Private::on_watcher_vanished, self.get(), nullptr);
  return std::make_unique<StatusNotifierItem>(std::move(self));
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Private> self) : self_(std::move(self)) {}
// Defaulted here and not in the header, since deleting a Private needs its full definition.
StatusNotifierItem::~StatusNotifierItem() = default;

}  // namespace ovra::desktop
