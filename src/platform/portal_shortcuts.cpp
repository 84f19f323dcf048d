/*
 * Registers shortcuts with the desktop portal over D-Bus beside an X11 grab, or forwards to the
 * grab alone outside Wayland. Adding or removing a hotkey edits the list of bindings, then
 * rebuilds the portal session from the whole list: connect if needed, create a session, bind, read
 * back the triggers. The portal's signals later enter through a static callback, are matched by
 * session handle and hotkey text, and run the stored handler. The outcome of the last registration
 * decides the reported reach and whether a removal talks to the portal at all.
 */
#include "platform/portal_shortcuts.hpp"

#include <gdk/gdk.h>

#include <chrono>
#include <cstdio>
#include <list>
#include <utility>

#include "base/callback_guard.hpp"
#include "platform/portal_request.hpp"

namespace ovra::platform {
namespace {

constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
// Binding may hand the choice of the trigger to the user (KDE opens its settings for it).
constexpr std::chrono::seconds shortcut_answer_limit{60};

// Puts a backslash before quotes and backslashes so that the text can stand inside the quoted part
// of an error: a"b comes out as a\"b.
std::string quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

Error failed_to_register(const std::string& reason) { return fail("FailedToRegister(\"" + quoted(reason) + "\")"); }

// An X11 session: the grab is the whole story.
class X11Shortcuts final : public DesktopShortcuts {
 public:
  explicit X11Shortcuts(std::shared_ptr<GlobalShortcuts> x11) : x11_(std::move(x11)) {}
  Result<void> register_shortcut(const ParsedHotkey& hotkey, Handler handler) override {
    return x11_->register_shortcut(hotkey, std::move(handler));
  }
  Result<void> unregister(const ParsedHotkey& hotkey) override { return x11_->unregister(hotkey); }
  bool is_registered(const ParsedHotkey& hotkey) const override { return x11_->is_registered(hotkey); }
  ShortcutReach reach() const override { return ShortcutReach::x11_grab; }
  std::optional<std::string> assigned_trigger(const ParsedHotkey&) const override { return std::nullopt; }
  std::optional<std::string> portal_problem() const override { return std::nullopt; }
  std::optional<std::string> take_activation_token() override { return std::nullopt; }

 private:
  // Registration calls go through this pointer unchecked, so it must not be null.
  std::shared_ptr<GlobalShortcuts> x11_;
};

// The state has no lock. GDBus delivers signals in the main context of the thread that subscribed,
// which is the one making the first registration, so the methods belong on that thread too.
class PortalShortcuts final : public DesktopShortcuts {
 public:
  PortalShortcuts(std::shared_ptr<GlobalShortcuts> x11, std::string app_id)
      : x11_(std::move(x11)), app_id_(std::move(app_id)) {}
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Without a bus there is neither a subscription nor a session to undo. The subscriptions carry a
  // raw pointer to this object, so they have to go before it does.
  ~PortalShortcuts() override {
    if (!bus_) return;
    for (guint id : signal_ids_) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
    close_session();
  }

  // An error does not always mean that nothing is registered: when the portal fails but the grab
  // worked, the binding stays, is_registered answers true and reach drops to x11_windows. Only
  // when both fail is the binding taken out again.
  Result<void> register_shortcut(const ParsedHotkey& hotkey, Handler handler) override {
    for (const Binding& binding : bindings_) {
      if (binding.hotkey == hotkey) return fail("AlreadyRegistered(\"" + quoted(hotkey.text) + "\")");
    }
    // The grab serves X11 windows either way; a refusal there matters only where the portal fails too.
    auto grabbed = x11_->register_shortcut(hotkey, handler);
    // Must come before bind_all, which binds whatever the list holds. Being the last entry, it is
    // also the one that pop_back removes on a double failure.
    bindings_.push_back(Binding{hotkey, std::move(handler), std::nullopt});
    auto bound = bind_all();
    // A success clears the problem of an earlier failure. That holds for the older bindings as
    // well, since bind_all has just sent them along with the new one.
    problem_ = bound ? std::nullopt : std::optional<std::string>(bound.error());
    if (!bound) {
      if (!grabbed) {
        bindings_.pop_back();
        return failed_to_register(bound.error() + "; " + grabbed.error());
      }
      return failed_to_register(bound.error());
    }
    return {};
  }

  // The grab's answer is ignored because the grab may have been refused while the portal bound the
  // key; bindings_ alone decides whether the hotkey was registered.
  Result<void> unregister(const ParsedHotkey& hotkey) override {
    (void)x11_->unregister(hotkey);
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
      if (it->hotkey != hotkey) continue;
      bindings_.erase(it);
      if (problem_) return {};  // the desktop holds nothing of ours
      // The portal lets go of the key because its session is closed and the remaining bindings go
      // into a new one. After the last binding is erased, bind_all closes the session and stops
      // there.
      if (auto bound = bind_all(); !bound)
        std::fprintf(stderr, "Failed to release %s: %s\n", hotkey.text.c_str(), bound.error().c_str());
      return {};
    }
    return fail("NotRegistered(\"" + quoted(hotkey.text) + "\")");
  }

  bool is_registered(const ParsedHotkey& hotkey) const override {
    for (const Binding& binding : bindings_) {
      if (binding.hotkey == hotkey) return true;
    }
    return false;
  }

  // Before the first registration there is no problem on record, so the answer is portal although
  // nothing has been tried yet.
  ShortcutReach reach() const override { return problem_ ? ShortcutReach::x11_windows : ShortcutReach::portal; }

  // Empty in two cases: the hotkey is not registered, or the desktop named no trigger for it.
  std::optional<std::string> assigned_trigger(const ParsedHotkey& hotkey) const override {
    for (const Binding& binding : bindings_) {
      if (binding.hotkey == hotkey) return binding.assigned;
    }
    return std::nullopt;
  }

  std::optional<std::string> portal_problem() const override { return problem_; }

  std::optional<std::string> take_activation_token() override { return std::exchange(activation_token_, std::nullopt); }

 private:
  // The text of the hotkey doubles as the shortcut's id at the portal, so replies and signals find
  // their binding by comparing that string.
  struct Binding {
    ParsedHotkey hotkey;
    Handler handler;
    std::optional<std::string> assigned;  // the desktop's trigger_description
  };

  // Does its work once: a set bus_ means connected. The app id is registered ahead of the other
  // portal calls so that the portal already knows who makes them.
  Result<void> connect() {
    if (bus_) return {};
    auto bus = session_bus();
    if (!bus) return Error{bus.error()};
    bus_ = std::move(*bus);
    register_app_id();
    if (!portal_has_interface(bus_.get(), shortcuts_interface)) {
      // Left set, bus_ would make the next connect report success without any subscription.
      // Dropping it lets a later registration try again from the start.
      bus_.reset();
      return fail(
          "this desktop's portal has no global shortcuts (org.freedesktop.portal.GlobalShortcuts); "
          "bind the key in the desktop's own keyboard settings");
    }
    // There is no filter on the signal's arguments, so signals about other sessions may arrive
    // too; on_activation sorts them out by handle.
    for (const char* member : {"Activated", "Deactivated"}) {
      signal_ids_.push_back(g_dbus_connection_signal_subscribe(bus_.get(), portal_bus_name, shortcuts_interface, member,
                                                               portal_object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                               &PortalShortcuts::on_signal, this, nullptr));
    }
    return {};
  }

  // Newer portals know a program outside a sandbox only by the id it registers, backed by an
  // installed launcher of that name; older ones have no registry, which is fine.
  void register_app_id() {
    GErrorPtr error;
    // Blocks until the portal answers or the default timeout passes. The null in place of a
    // builder makes an empty options dictionary.
    const VariantPtr reply(g_dbus_connection_call_sync(bus_.get(), portal_bus_name, portal_object_path,
                                                       "org.freedesktop.host.portal.Registry", "Register",
                                                       g_variant_new("(sa{sv})", app_id_.c_str(), nullptr), nullptr,
                                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
    if (reply) return;
    // These three errors say that the portal has no such registry and stay silent. Other errors
    // are printed, but the connection goes on without the registration.
    const bool absent = g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
                        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
    if (!absent) std::fprintf(stderr, "The desktop portal did not register %s: %s\n", app_id_.c_str(), error->message);
  }

  // Two tokens are in play: one names this request, the other the session to be made. The
  // request's token must be the same in the options and in the portal_request call, because the
  // portal forms the request's object path from it.
  Result<std::string> create_session() {
    const std::string token = new_portal_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(new_portal_token().c_str()));
    auto response = portal_request(bus_.get(), shortcuts_interface, "CreateSession", g_variant_new("(a{sv})", &options),
                                   token, shortcut_answer_limit);
    if (!response) return fail("the desktop made no shortcut session: " + response.error());
    if (response->code != 0) return fail("the desktop made no shortcut session: " + portal_refusal(response->code));
    VariantPtr handle(g_variant_lookup_value(response->results.get(), "session_handle", nullptr));
    // Documented as a string; some portals send an object path.
    if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                     g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
      return fail("the desktop made a shortcut session without a handle");
    }
    // g_variant_get_string reads object paths as well as strings, so both accepted types end here.
    // The copy is needed because the text belongs to the variant.
    return std::string(g_variant_get_string(handle.get(), nullptr));
  }

  // Sends Close without waiting for a reply. Clearing the handle makes on_activation drop signals
  // of the old session that are still on their way. An open session implies a set bus_.
  void close_session() {
    if (session_.empty()) return;
    g_dbus_connection_call(bus_.get(), portal_bus_name, session_.c_str(), "org.freedesktop.portal.Session", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    session_.clear();
  }

  // A session binds its shortcuts once: any change closes it and binds the whole set anew.
  Result<void> bind_all() {
    // Comes before the check for an empty list, or removing the last shortcut would leave its
    // session open.
    if (bus_) close_session();
    if (bindings_.empty()) return {};
    if (auto connected = connect(); !connected) return connected;
    auto session = create_session();
    if (!session) return Error{session.error()};
    // Stored before the bind so that a first press finds its session, and so that a session whose
    // bind fails is still closed by the next bind_all or the destructor.
    session_ = *session;

    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Binding& binding : bindings_) {
      GVariantBuilder info;
      g_variant_builder_init(&info, G_VARIANT_TYPE_VARDICT);
      const std::string description = "Ask Ovra (" + binding.hotkey.text + ")";
      g_variant_builder_add(&info, "{sv}", "description", g_variant_new_string(description.c_str()));
      // This is only a wish: the desktop may assign another trigger, which read_assigned then
      // picks up from the reply.
      g_variant_builder_add(&info, "{sv}", "preferred_trigger",
                            g_variant_new_string(portal_trigger(binding.hotkey).c_str()));
      g_variant_builder_add(&shortcuts, "(sa{sv})", binding.hotkey.text.c_str(), &info);
    }
    const std::string token = new_portal_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    auto response = portal_request(bus_.get(), shortcuts_interface, "BindShortcuts",
                                   g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
                                   token, shortcut_answer_limit);
    if (!response) return fail("the desktop bound no shortcut: " + response.error());
    if (response->code != 0) return fail("the desktop bound no shortcut: " + portal_refusal(response->code));
    read_assigned(response->results.get());
    return {};
  }

  // A reply without the list, or an entry without a trigger, is no failure: the shortcut counts as
  // bound and its trigger is simply not known from this reply.
  void read_assigned(GVariant* results) {
    VariantPtr bound(g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
    if (!bound) return;
    GVariantIter iter;
    g_variant_iter_init(&iter, bound.get());
    const gchar* id = nullptr;
    GVariant* info = nullptr;
    // The id is borrowed from the list and must not outlive it, while each info dictionary comes
    // with a reference of its own, which the owner below releases every round.
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &info)) {
      VariantPtr owned(info);
      const gchar* trigger = nullptr;
      if (!g_variant_lookup(info, "trigger_description", "&s", &trigger)) continue;
      for (Binding& binding : bindings_) {
        if (binding.hotkey.text != id) continue;
        binding.assigned = trigger;
        std::printf("Global shortcut %s bound by the desktop as %s\n", id, trigger);
        std::fflush(stdout);
      }
    }
  }

  // Signals for a replaced session or for an id no longer in the list are dropped without a word.
  void on_activation(const std::string& session, const std::string& id, GVariant* options, bool pressed) {
    if (session != session_) return;
    for (Binding& binding : bindings_) {
      if (binding.hotkey.text != id) continue;
      const gchar* token = nullptr;
      // Stored before the handler runs, so that the handler can already take it. A release never
      // touches the token.
      if (pressed && options && g_variant_lookup(options, "activation_token", "&s", &token)) activation_token_ = token;
      Handler handler = binding.handler;  // it may unregister itself
      handler(pressed ? ShortcutState::pressed : ShortcutState::released);
      // The loop must not go on: the handler may have erased the very entry it stands on.
      return;
    }
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                        GVariant* parameters, gpointer self) {
    guard_callback("global shortcut handler failed", [&] {
      // g_variant_get needs a format that fits the value, so a signal of another shape is left out
      // before unpacking.
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
      const gchar* session = nullptr;
      const gchar* id = nullptr;
      guint64 timestamp = 0;
      GVariant* options = nullptr;
      g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
      VariantPtr owned(options);
      // Only two signals are subscribed, so whatever is not Activated is Deactivated and counts as
      // a release.
      static_cast<PortalShortcuts*>(self)->on_activation(session, id, options, std::string_view(member) == "Activated");
    });
  }

  std::shared_ptr<GlobalShortcuts> x11_;
  std::string app_id_;
  BusPtr bus_;
  std::vector<guint> signal_ids_;
  std::string session_;
  std::list<Binding> bindings_;
  std::optional<std::string> problem_;
  std::optional<std::string> activation_token_;
};

}  // namespace

// The modifiers come in this fixed order, however the user wrote them: shift and ctrl with the key
// a give "CTRL+SHIFT+a".
std::string portal_trigger(const ParsedHotkey& hotkey) {
  std::string trigger;
  for (const auto& [bit, name] : {std::pair{hotkey_ctrl, "CTRL+"}, std::pair{hotkey_alt, "ALT+"},
                                  std::pair{hotkey_shift, "SHIFT+"}, std::pair{hotkey_meta, "LOGO+"}}) {
    if (hotkey.modifiers & bit) trigger += name;
  }
  const gchar* name = gdk_keyval_name(static_cast<guint>(hotkey.keysym));
  // Appending a null pointer to a string is undefined, so a missing name adds nothing.
  trigger += name ? name : "";
  return trigger;
}

// Building either kind contacts neither the bus nor the portal; that waits for the first
// registration. The app id goes unused on X11.
std::shared_ptr<DesktopShortcuts> make_desktop_shortcuts(std::shared_ptr<GlobalShortcuts> x11, std::string app_id,
                                                         bool wayland_session) {
  if (!wayland_session) return std::make_shared<X11Shortcuts>(std::move(x11));
  return std::make_shared<PortalShortcuts>(std::move(x11), std::move(app_id));
}

}  // namespace ovra::platform
