// The installation id: one random id per user account, kept in the settings folder.
#pragma once

#include <string>

namespace ovra::desktop {

// The stored id (trimmed), or a new lower-case UUID v4 that is stored for next time.
// A write failure is ignored, so the id is new at each call then. Ends the process with
// code 101 when there is no config folder at all.
std::string analytics_distinct_id();

}  // namespace ovra::desktop
