// Orders the shows and hides of each overlay label: every command takes a generation as it
// arrives, and a window task builds only while no later show or hide of its label has come.
// So a hide that overtakes its show's build still leaves no window behind.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"

namespace ovra::overlay {

class OverlayState {
 public:
  using Generation = std::uint64_t;

  // A new generation for the label: the latest command of its label from now on.
  Generation begin(std::string_view label);
  bool is_current(std::string_view label, Generation generation) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Generation, std::less<>> generations_;
};

// The managed state's name; start-up registers one OverlayState before the application is built.
inline constexpr std::string_view overlay_state_name = "OverlayState";

// The application's OverlayState; throws std::logic_error when start-up registered none.
OverlayState& overlay_state(shell::AppHandle& app);

}  // namespace ovra::overlay
