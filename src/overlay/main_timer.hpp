// One-shot jobs on main-loop timers, for the overlay windows' waits: nothing blocks a thread.
#pragma once

#include <chrono>
#include <functional>

namespace ovra::overlay {

// Main thread. Runs `job` once, on the main loop, after `delay`.
void after(std::chrono::milliseconds delay, std::function<void()> job);

}  // namespace ovra::overlay
