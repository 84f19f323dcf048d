// Calls a service's command directly, as the bridge would after the access check.
#pragma once

#include <optional>
#include <string>

#include "shell/service.hpp"

namespace ovra::testing {

struct ServiceReply {
  bool handled = false;
  std::optional<shell::ReplyValue> reply;  // none while the call waits (queued work)

  bool ok() const { return reply && reply->kind == shell::ReplyValue::Kind::json; }
  const Json& value() const { return reply->json; }
  std::string error() const { return reply && reply->kind == shell::ReplyValue::Kind::error ? reply->error : ""; }
};

// The reply lands in `out` whenever the service answers.
inline void call_service(shell::Service& service, const std::string& command, Json args, ServiceReply& out,
                         const GrantedScopes& scopes = {}, const std::string& window = "main") {
  shell::CommandCall call;
  call.name = "plugin:" + std::string(service.name()) + "|" + command;
  call.window_label = window;
  call.json_text = args.dump();
  call.payload = std::move(args);
  call.responder = shell::Responder([&out](shell::ReplyValue value) { out.reply = std::move(value); });
  out.handled = service.handle(command, call, scopes);
}

}  // namespace ovra::testing
