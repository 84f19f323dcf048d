/*
 * Holds one analytics client for the whole process and builds the events handed to it. Start-up
 * and later tracking both reach the client through analytics(), whose first call creates it. When
 * that returns null, events are still built but go nowhere.
 */
#include "desktop/analytics.hpp"

#include <iostream>
#include <optional>

#include "build_settings.hpp"
#include "desktop/installation_id.hpp"

namespace ovra::desktop {
namespace {

// Created on first use, which is the start-up; lives until the process ends.
std::optional<AnalyticsClient>& process_client() {
  // A function-local static is initialised once even if several threads arrive together, so there
  // is never a second client.
  static std::optional<AnalyticsClient> client = analytics_init(build::analytics_key, build::origin::analytics);
  return client;
}

}  // namespace

void start_analytics() {
  std::cout << "[Analytics] Initializing PostHog analytics" << std::endl;
  AnalyticsClient* client = analytics();
  AnalyticsEvent started = app_started_event(analytics_distinct_id());
  if (client) client->capture(std::move(started));
  std::cout << "[Analytics] PostHog initialized successfully" << std::endl;
  // capture() only queues, so this wait gives the sending thread time to deliver the event; the
  // result is ignored and start-up goes on after a timeout too.
  if (client) client->flush(analytics_flush_limit);
}

AnalyticsClient* analytics() {
  auto& client = process_client();
  return client ? &*client : nullptr;
}

AnalyticsEvent app_started_event(std::string distinct_id) {
  AnalyticsEvent event{"app_started", std::move(distinct_id)};
  event.properties["app_version"] = "0.1.0";
  event.properties["platform"] = "linux";
  return event;
}

AnalyticsEvent tracked_event(std::string event_name, const Json& properties) {
  AnalyticsEvent event{std::move(event_name), analytics_distinct_id()};
  if (properties.is_object()) event.properties = properties;
  return event;
}

void track_event(std::string event_name, const Json& properties) {
  AnalyticsEvent event = tracked_event(std::move(event_name), properties);
  if (AnalyticsClient* client = analytics()) client->capture(std::move(event));
}

}  // namespace ovra::desktop
