// One page-to-host call and the one-shot answer it is owed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "base/granted_scopes.hpp"
#include "base/json.hpp"

namespace ovra::shell {

// The arguments of a call: a JSON value, or the raw byte payload.
using Payload = std::variant<Json, Bytes>;

// What a command answers.
struct ReplyValue {
  enum class Kind { json, bytes, error };
  Kind kind = Kind::json;
  Json json;          // kind json: the value; kind error: unused
  Bytes bytes;        // kind bytes
  std::string error;  // kind error: the message, sent to the page as a JSON string
};

// Answers a call exactly once, from any thread; later answers are ignored.
// A responder dropped without an answer replies with an error, so no page promise hangs.
class Responder {
 public:
  using Sink = std::function<void(ReplyValue)>;

  Responder() = default;
  explicit Responder(Sink sink);

  void resolve(Json value) const;
  void resolve_bytes(Bytes bytes) const;
  void reject(std::string message) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;          // e.g. "load_config" or "plugin:window|close"
  std::string window_label;  // the calling window
  Payload payload;
  std::string json_text;  // the arguments as sent, for decoders that must see repeated keys
  GrantedScopes scopes;   // "plugin:" calls: what the access check granted
  Responder responder;

  // The JSON arguments, or an empty object for a bytes payload.
  const Json& args() const;
};

}  // namespace ovra::shell
