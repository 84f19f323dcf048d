// The process's analytics: the start-up report and the events pages send later.
#pragma once

#include <string>

#include "desktop/analytics_client.hpp"
#include "shell/command.hpp"

namespace ovra::desktop {

// Creates the process's client from the build settings (once), reports "app_started" and
// waits for it to be sent, at most the flush limit. Prints both start-up lines either way.
void start_analytics();

// The process's client; null when the build has no project key.
AnalyticsClient* analytics();

// "app_started" with the version and the platform built for.
AnalyticsEvent app_started_event(std::string distinct_id);

// An event under the installation id; the members of an object `properties` become its
// properties, any other value adds none.
AnalyticsEvent tracked_event(std::string event_name, const Json& properties);

// Queues `tracked_event(...)` with the process's client; dropped when there is none.
void track_event(std::string event_name, const Json& properties);

}  // namespace ovra::desktop
