/*
 * Keeps one counter per label under a mutex, so that worker threads and the main thread can share
 * it.
 */
#include "overlay/overlay_state.hpp"

#include <stdexcept>

namespace ovra::overlay {

OverlayState::Generation OverlayState::begin(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = generations_.find(label);
  if (it == generations_.end()) it = generations_.emplace(std::string(label), 0).first;
  // Raised before it is returned: a label's first generation is 1, the next 2.
  return ++it->second;
}

bool OverlayState::is_current(std::string_view label, Generation generation) const {
  std::lock_guard lock(mutex_);
  auto it = generations_.find(label);
  // A label that never began has no current generation.
  return it != generations_.end() && it->second == generation;
}

OverlayState& overlay_state(shell::AppHandle& app) {
  if (auto* state = app.managed().find<OverlayState>()) return *state;
  throw std::logic_error("no OverlayState is managed");
}

}  // namespace ovra::overlay
