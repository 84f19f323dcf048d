// Calls a service's command through the registry of its commands, as the bridge would after the
// access check.
#pragma once

#include <optional>
#include <string>

#include "fake_app.hpp"
#include "shell/command_registry.hpp"
#include "shell/service.hpp"

namespace ovra::testing {

struct ServiceReply {
  bool handled = false;                    // the service has the command
  std::optional<shell::ReplyValue> reply;  // none while the call waits (queued work)

  bool ok() const { return reply && reply->kind == shell::ReplyValue::Kind::json; }
  const Json& value() const { return reply->json; }
  std::string error() const { return reply && reply->kind == shell::ReplyValue::Kind::error ? reply->error : ""; }
};

// The reply lands in `out` whenever the service answers; work the command queues waits in `app`.
inline void call_service(shell::AppHandle& app, shell::Service& service, const std::string& command, Json args,
                         ServiceReply& out, const GrantedScopes& scopes = {}, const std::string& window = "main") {
  shell::CommandRegistry commands;
  commands.declare(service);
  shell::CommandCall call;
  call.name = "plugin:" + std::string(service.name()) + "|" + command;
  call.window_label = window;
  call.json_text = args.dump();
  call.payload = std::move(args);
  call.scopes = scopes;
  call.responder = shell::Responder([&out](shell::ReplyValue value) { out.reply = std::move(value); });
  out.handled = commands.find(call.name) != nullptr;
  commands.run(app, std::move(call));
}

inline void call_service(shell::Service& service, const std::string& command, Json args, ServiceReply& out,
                         const GrantedScopes& scopes = {}, const std::string& window = "main") {
  FakeApp app;
  call_service(app, service, command, std::move(args), out, scopes, window);
}

}  // namespace ovra::testing
