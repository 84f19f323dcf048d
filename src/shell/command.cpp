/*
 * Delivers a command's answer through a state that all copies of a responder share. Whichever copy
 * answers first wins, and the last copy to go away sends an error if none did.
 */
#include "shell/command.hpp"

#include <atomic>

namespace ovra::shell {

struct Responder::State {
  Sink sink;
  std::atomic<bool> answered{false};

  void send(ReplyValue reply) {
    // The exchange tests and sets the flag in one step, so two threads answering together still
    // reach the sink once.
    if (answered.exchange(true)) return;
    sink(std::move(reply));
  }
  ~State() {
    if (!answered.load()) send({ReplyValue::Kind::error, {}, {}, "command ended without a reply"});
  }
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Responder::resolve(Json value) const {
  if (state_) state_->send({ReplyValue::Kind::json, std::move(value), {}, {}});
}

void Responder::resolve_bytes(Bytes bytes) const {
  if (state_) state_->send({ReplyValue::Kind::bytes, {}, std::move(bytes), {}});
}

void Responder::reject(std::string message) const {
  if (state_) state_->send({ReplyValue::Kind::error, {}, {}, std::move(message)});
}

// A default-constructed responder has no state and counts as answered.
bool Responder::answered() const { return !state_ || state_->answered.load(); }

const Json& CommandCall::args() const {
  static const Json empty = Json::object();
  if (const auto* json = std::get_if<Json>(&payload)) return *json;
  return empty;
}

}  // namespace ovra::shell
