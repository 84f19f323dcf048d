/*
 * Keeps the list of listeners and turns an emitted event into one message per listening window.
 * Registration, removal and the collecting of targets share one mutex, while delivery happens
 * after it is released.
 */
#include "shell/event_hub.hpp"

#include <algorithm>
#include <cctype>

namespace ovra::shell {

bool is_valid_event_name(const std::string& name) {
  // The parameter is unsigned char because std::isalnum is undefined for negative values, which
  // plain char can give for non-ASCII bytes.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::uint64_t EventHub::listen(const std::string& label, const std::string& event, std::uint64_t handler) {
  std::lock_guard lock(mutex_);
  // Ids are handed out under the lock and not reused when a listener goes, so an old id cannot
  // match a newer listener.
  const std::uint64_t id = next_id_++;
  listeners_.push_back({id, label, event, handler});
  return id;
}

void EventHub::unlisten(const std::string& label, const std::string& event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& listener) {
    // All three must match, so an id passed with another window's label removes nothing.
    return listener.id == id && listener.label == label && listener.event == event;
  });
}

void EventHub::forget_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& listener) { return listener.label == label; });
}

void EventHub::emit(const std::string& event, const Json& payload, const std::string& only_label) {
  // Group the handlers by window so each page gets one push per event.
  std::map<std::string, std::vector<std::uint64_t>> targets;
  {
    // The lock covers only the collecting. The mutex is not recursive, so a deliver callback that
    // came back to listen or unlisten would deadlock if it were still held.
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
      if (listener.event != event) continue;
      if (!only_label.empty() && listener.label != only_label) continue;
      // Handlers 5 and 9 of window "main" end up in one message with "handlers":[5,9].
      targets[listener.label].push_back(listener.handler);
    }
  }
  for (const auto& [label, handlers] : targets) deliver_(label, push_message(event, payload, handlers));
}

std::string EventHub::push_message(const std::string& event, const Json& payload,
                                   const std::vector<std::uint64_t>& handlers) {
  Json message = {{"event", event}, {"payload", payload}, {"handlers", handlers}};
  // Invalid UTF-8 in a payload becomes U+FFFD: the message travels as a string that must be valid.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ovra::shell
