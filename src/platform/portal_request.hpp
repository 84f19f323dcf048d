// Calls to the desktop portal (xdg-desktop-portal on the session bus) whose outcome arrives later
// as the "Response" signal of a Request object.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/glib_handles.hpp"

namespace ovra::platform {

using VariantPtr = GVariantPtr;
using BusPtr = GObjectPtr<GDBusConnection>;

inline constexpr const char* portal_bus_name = "org.freedesktop.portal.Desktop";
inline constexpr const char* portal_object_path = "/org/freedesktop/portal/desktop";

struct PortalResponse {
  std::uint32_t code = 2;  // 0 success, 1 cancelled by the user, 2 ended another way
  VariantPtr results;      // a{sv}
};

// The Request object the portal makes for a call with `handle_token` = `token` from the
// connection `unique_name` (":1.42" -> ".../request/1_42/<token>").
std::string portal_request_path(std::string_view unique_name, std::string_view token);

// A token unique to this call, valid as an object path element.
std::string new_portal_token();

// Why a response other than success ended the request.
std::string portal_refusal(std::uint32_t code);

// The session bus's shared connection.
Result<BusPtr> session_bus();

// Whether the portal offers `interface` (it answers its "version" property).
bool portal_has_interface(GDBusConnection* bus, const char* interface);

// Calls `method` of `interface` on the portal with `parameters` (floating; its options carry
// `handle_token` = `token`) and waits on the calling thread for the Response, for at most `limit`.
// Only a private main context runs meanwhile, so the caller's own loop is not re-entered.
Result<PortalResponse> portal_request(GDBusConnection* bus, const char* interface, const char* method,
                                      GVariant* parameters, const std::string& token, std::chrono::seconds limit);

}  // namespace ovra::platform
