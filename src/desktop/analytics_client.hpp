// A small PostHog client: events are queued and sent in batches by a thread of its own.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/command.hpp"

namespace ovra::desktop {

struct AnalyticsEvent {
  std::string name;
  std::string distinct_id;
  Json properties = Json::object();  // in insertion order
};

// How long the start-up waits for its queued events to be sent.
inline constexpr std::chrono::seconds analytics_flush_limit{2};

class AnalyticsClient {
 public:
  AnalyticsClient(AnalyticsClient&&) noexcept;
  AnalyticsClient& operator=(AnalyticsClient&&) noexcept;
  // Drops what is still queued and stops the sending thread, cancelling a send in progress.
  ~AnalyticsClient();

  // Queues the event; never waits. A full queue drops it.
  void capture(AnalyticsEvent event);
  // Waits until everything queued so far has been sent (or failed to be), at most `limit`.
  // True when that happened in time; the thread goes on sending either way.
  bool flush(std::chrono::milliseconds limit = analytics_flush_limit);

 private:
  struct State;
  explicit AnalyticsClient(std::unique_ptr<State> state);
  friend std::optional<AnalyticsClient> analytics_init(std::string_view, std::string_view);

  std::unique_ptr<State> state_;
};

// Starts a client that posts to `endpoint` ("https://host", without a path) under the project
// key; without a key there is no client and nothing is ever sent.
std::optional<AnalyticsClient> analytics_init(std::string_view project_key, std::string_view endpoint);

}  // namespace ovra::desktop
