// Who listens for which event, by window; events reach only the windows listening when sent.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/command.hpp"

namespace ovra::shell {

class EventHub {
 public:
  // Hands a window's page one message; called on the main thread.
  using Deliver = std::function<void(const std::string& label, const std::string& message)>;

  explicit EventHub(Deliver deliver) : deliver_(std::move(deliver)) {}

  // `handler` is the page's own id for its callback; the returned id is what unlisten takes.
  std::uint64_t listen(const std::string& label, const std::string& event, std::uint64_t handler);
  void unlisten(const std::string& label, const std::string& event, std::uint64_t id);
  // A window's page went away (navigation, reload, close): its listeners with it.
  void forget_window(const std::string& label);

  // Main thread. `only_label` empty: every window.
  void emit(const std::string& event, const Json& payload, const std::string& only_label = {});

  // The JSON text of a push: the event, its payload and the page's handlers for it.
  static std::string push_message(const std::string& event, const Json& payload,
                                  const std::vector<std::uint64_t>& handlers);

 private:
  struct Listener {
    std::uint64_t id;
    std::string label;
    std::string event;
    std::uint64_t handler;
  };

  Deliver deliver_;
  std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

// Whether an event name is one a page may use: letters, digits, "-", "/", ":", "_".
bool is_valid_event_name(const std::string& name);

}  // namespace ovra::shell
