#pragma once

namespace ovra::app {

// The start-up sequence; returns the process's exit code.
int run();

}  // namespace ovra::app
