/*
 * Exposes the event hub to pages as four commands: listen, unlisten, emit and emit_to. Each call
 * passes through a shared wrapper that checks the event name before the command's own code runs,
 * then checks its remaining arguments, acts on the hub and answers. Listeners are tied to the
 * label of the calling window, which comes from the call and not from the page's arguments.
 */
#include "shell/event_service.hpp"

namespace ovra::shell {
namespace {

Result<std::string> event_name(const Json& args) {
  auto it = args.find("event");
  // find gives end for arguments that are no object as well, so those are refused here too.
  if (it == args.end() || !it->is_string()) return fail("missing or invalid event name");
  std::string name = it->get<std::string>();
  if (!is_valid_event_name(name)) {
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  return name;
}

Json payload_of(const Json& args) {
  auto it = args.find("payload");
  // An event sent without a payload reaches its listeners with null.
  return it == args.end() ? Json(nullptr) : *it;
}

// A target is a window label, or {"kind": "WebviewWindow"|"Window"|"Webview", "label": …}.
std::string target_label(const Json& args) {
  // Only the label is used; the kind is not looked at. An empty result stands for a missing or
  // malformed target.
  auto it = args.find("target");
  if (it == args.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_object() && it->contains("label") && (*it)["label"].is_string()) {
    return (*it)["label"].get<std::string>();
  }
  return {};
}

}  // namespace

void EventService::declare(ModuleCommands& commands) {
  // Every event command names a valid event first.
  const auto on_event = [&commands](std::string_view command, auto run) {
    // run is copied into the handler, as the wrapper's parameters are gone once declare returns.
    // The default sync mode keeps the handlers on the main thread, which the hub's emit requires.
    commands.on(command, [run](AppHandle&, CommandCall& call) {
      const Json& args = call.args();
      auto name = event_name(args);
      if (!name) return call.responder.reject(name.error());
      run(call, args, *name);
    });
  };
  on_event("listen", [this](CommandCall& call, const Json& args, const std::string& name) {
    auto handler = args.find("handler");
    // Negative numbers and floats such as 7.0 fail this test; a plain 7 parses as unsigned and
    // passes.
    if (handler == args.end() || !handler->is_number_unsigned()) {
      return call.responder.reject("missing or invalid handler id");
    }
    call.responder.resolve(hub_.listen(call.window_label, name, handler->get<std::uint64_t>()));
  });
  on_event("unlisten", [this](CommandCall& call, const Json& args, const std::string& name) {
    auto id = args.find("eventId");
    if (id == args.end() || !id->is_number_unsigned()) return call.responder.reject("missing or invalid event id");
    // The answer is null even when no listener matched.
    hub_.unlisten(call.window_label, name, id->get<std::uint64_t>());
    call.responder.resolve(nullptr);
  });
  on_event("emit", [this](CommandCall& call, const Json& args, const std::string& name) {
    hub_.emit(name, payload_of(args));
    call.responder.resolve(nullptr);
  });
  on_event("emit_to", [this](CommandCall& call, const Json& args, const std::string& name) {
    const std::string label = target_label(args);
    // This check has to come before the emit: the hub takes an empty label to mean every window,
    // so a bad target would otherwise become a broadcast.
    if (label.empty()) return call.responder.reject("missing or invalid target");
    hub_.emit(name, payload_of(args), label);
    call.responder.resolve(nullptr);
  });
}

}  // namespace ovra::shell
