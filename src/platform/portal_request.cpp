/*
 * Turns the portal's exchange, a method call answered later by a signal, into one blocking call.
 * portal_request subscribes to the path predicted from the token, makes the call, then runs a
 * private main context until on_response or a timer marks the shared Waiting. Both callbacks run
 * on the calling thread inside that loop, so Waiting needs no lock. The token must be the one
 * placed in the call's options, or the early subscription listens on the wrong path.
 */
#include "platform/portal_request.hpp"

#include <optional>

#include "base/callback_guard.hpp"
#include "platform/glib_handles.hpp"

namespace ovra::platform {
namespace {

// An error sent by the other side carries a "GDBus.Error:<name>:" prefix, which is cut off in
// place to leave readable text. The error must not be null.
std::string message_of(GError* error) {
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message;
}

// A main context of our own as the thread's default for the scope: signals subscribed meanwhile
// are dispatched only when this context runs.
class PrivateContext {
 public:
  // The thread default is a stack, so construction and destruction must happen on the same thread
  // and in nested order.
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

struct Waiting {
  std::optional<PortalResponse> response;
  bool expired = false;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  guard_callback("portal response", [&] {
    auto* waiting = static_cast<Waiting*>(data);
    // The first well-formed response counts; a second one, or one with another signature, is
    // ignored and the wait goes on.
    if (waiting->response || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    PortalResponse response;
    GVariant* results = nullptr;
    // "@a{sv}" gives out a new reference, which response.results takes over below.
    g_variant_get(parameters, "(u@a{sv})", &response.code, &results);
    response.results.reset(results);
    waiting->response = std::move(response);
  });
}

class ResponseSubscription {
 public:
  ResponseSubscription(GDBusConnection* bus, const std::string& path, Waiting& waiting)
      : bus_(bus),
        id_(g_dbus_connection_signal_subscribe(bus, portal_bus_name, "org.freedesktop.portal.Request", "Response",
                                               path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &waiting,
                                               nullptr)) {}
  // In portal_request this object is declared after Waiting and so goes first: the signal never
  // finds a dead Waiting behind its data pointer.
  ~ResponseSubscription() { g_dbus_connection_signal_unsubscribe(bus_, id_); }
  ResponseSubscription(const ResponseSubscription&) = delete;
  ResponseSubscription& operator=(const ResponseSubscription&) = delete;

 private:
  GDBusConnection* bus_;
  guint id_;
};

}  // namespace

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  for (char& c : sender) {
    // An object path element may hold only letters, digits and underscores, hence this replacement
    // and the one in new_portal_token.
    if (c == '.') c = '_';
  }
  return std::string(portal_object_path) + "/request/" + sender + "/" + std::string(token);
}

std::string new_portal_token() {
  std::string token = std::string("ovra_") + GCharPtr(g_uuid_string_random()).get();
  for (char& c : token) {
    if (c == '-') c = '_';
  }
  return token;
}

std::string portal_refusal(std::uint32_t code) {
  if (code == 1) return "cancelled by the user";
  return "refused by the desktop (response " + std::to_string(code) + ")";
}

Result<BusPtr> session_bus() {
  GErrorPtr error;
  BusPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return fail("no session bus: " + message_of(error.get()));
  return bus;
}

bool portal_has_interface(GDBusConnection* bus, const char* interface) {
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_sync(bus, portal_bus_name, portal_object_path,
                                               "org.freedesktop.DBus.Properties", "Get",
                                               g_variant_new("(ss)", interface, "version"), G_VARIANT_TYPE("(v)"),
                                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
  // Any failure counts as absent, whether the portal is not running or lacks the interface.
  return static_cast<bool>(reply);
}

Result<PortalResponse> portal_request(GDBusConnection* bus, const char* interface, const char* method,
                                      GVariant* parameters, const std::string& token, std::chrono::seconds limit) {
  // Sinking the floating reference makes it ours, so the parameters are released on every return
  // and the call below does not consume them.
  g_variant_ref_sink(parameters);
  VariantPtr owned_parameters(parameters);
  PrivateContext context;
  Waiting waiting;
  const std::string expected = portal_request_path(g_dbus_connection_get_unique_name(bus), token);
  // Subscribed before the call: the response may come before the call's own reply is read.
  std::optional<ResponseSubscription> subscription(std::in_place, bus, expected, waiting);

  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_sync(bus, portal_bus_name, portal_object_path, interface, method, parameters,
                                               G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                               error.out()));
  if (!reply) return fail(message_of(error.get()));
  // "&o" borrows the string from reply, which must therefore outlive the Close call at the end.
  const gchar* handle = nullptr;
  g_variant_get(reply.get(), "(&o)", &handle);
  if (expected != handle) {
    // Portals before version 0.9 chose the path themselves.
    subscription.reset();
    subscription.emplace(bus, handle, waiting);
  }

  const GSourcePtr timer(g_timeout_source_new_seconds(static_cast<guint>(limit.count())));
  g_source_set_callback(
      timer.get(),
      [](gpointer data) {
        static_cast<Waiting*>(data)->expired = true;
        return G_SOURCE_REMOVE;
      },
      &waiting, nullptr);
  // The loop below runs this context alone, and each iteration blocks until a source is ready; a
  // timer attached elsewhere would not wake it.
  g_source_attach(timer.get(), context.get());
  while (!waiting.response && !waiting.expired) g_main_context_iteration(context.get(), TRUE);

  // The response is tested rather than the expiry, so one that arrives in the same iteration as
  // the timer still wins.
  if (!waiting.response) {
    // Sent without a callback: nobody waits for the outcome, as the request is given up either
    // way.
    g_dbus_connection_call(bus, portal_bus_name, handle, "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    return fail("the desktop did not answer within " + std::to_string(limit.count()) + " s");
  }
  return std::move(*waiting.response);
}

}  // namespace ovra::platform
