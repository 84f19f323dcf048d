#include "shell/event_service.hpp"

namespace ovra::shell {
namespace {

Result<std::string> event_name(const Json& args) {
  auto it = args.find("event");
  if (it == args.end() || !it->is_string()) return fail("missing or invalid event name");
  std::string name = it->get<std::string>();
  if (!is_valid_event_name(name)) {
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  return name;
}

Json payload_of(const Json& args) {
  auto it = args.find("payload");
  return it == args.end() ? Json(nullptr) : *it;
}

// A target is a window label, or {"kind": "WebviewWindow"|"Window"|"Webview", "label": …}.
std::string target_label(const Json& args) {
  auto it = args.find("target");
  if (it == args.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_object() && it->contains("label") && (*it)["label"].is_string()) {
    return (*it)["label"].get<std::string>();
  }
  return {};
}

}  // namespace

bool EventService::handle(const std::string& command, CommandCall& call, const GrantedScopes&) {
  const Json& args = call.args();
  auto name = event_name(args);
  const bool known = command == "listen" || command == "unlisten" || command == "emit" || command == "emit_to";
  if (!known) return false;
  if (!name) {
    call.responder.reject(name.error());
    return true;
  }
  if (command == "listen") {
    auto handler = args.find("handler");
    if (handler == args.end() || !handler->is_number_unsigned()) {
      call.responder.reject("missing or invalid handler id");
      return true;
    }
    call.responder.resolve(hub_.listen(call.window_label, *name, handler->get<std::uint64_t>()));
  } else if (command == "unlisten") {
    auto id = args.find("eventId");
    if (id == args.end() || !id->is_number_unsigned()) {
      call.responder.reject("missing or invalid event id");
      return true;
    }
    hub_.unlisten(call.window_label, *name, id->get<std::uint64_t>());
    call.responder.resolve(nullptr);
  } else if (command == "emit") {
    hub_.emit(*name, payload_of(args));
    call.responder.resolve(nullptr);
  } else {
    const std::string label = target_label(args);
    if (label.empty()) {
      call.responder.reject("missing or invalid target");
      return true;
    }
    hub_.emit(*name, payload_of(args), label);
    call.responder.resolve(nullptr);
  }
  return true;
}

}  // namespace ovra::shell
