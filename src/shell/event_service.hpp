// "plugin:event|…": pages listen for, stop listening for and send events.
#pragma once

#include "shell/event_hub.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

class EventService final : public Service {
 public:
  explicit EventService(EventHub& hub) : hub_(hub) {}
  std::string_view name() const override { return "event"; }
  void declare(ModuleCommands& commands) override;

 private:
  EventHub& hub_;
};

}  // namespace ovra::shell
