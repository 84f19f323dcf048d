/*
 * Queues analytics events in memory and posts them as JSON batches from a dedicated thread.
 * capture() turns an event into a batch entry and wakes that thread, which takes entries in order,
 * sends them and counts them as handled whether or not the request succeeded. flush() compares
 * this count with the number accepted so far. Destroying the client stops the thread and joins it,
 * leaving unsent entries behind.
 */
#include "desktop/analytics_client.hpp"

#include <libsoup/soup.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/gobject_ptr.hpp"

namespace ovra::desktop {
namespace {

constexpr std::size_t kQueueLimit = 1000;
constexpr std::size_t kBatchLimit = 100;
// A silent server must not hold the sending thread for ever.
constexpr guint kSendTimeoutSeconds = 10;

struct MainContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
struct DateTimeUnref {
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
};

std::string utc_now_iso8601() {
  std::unique_ptr<GDateTime, DateTimeUnref> now(g_date_time_new_now_utc());
  // The returned string is copied from the C string before the temporary owner frees it.
  return shell::GCharPtr(g_date_time_format_iso8601(now.get())).get();
}

// One entry of a PostHog batch; the library's own properties win over the caller's.
Json batch_entry(AnalyticsEvent event) {
  Json properties = std::move(event.properties);
  if (!properties.is_object()) properties = Json::object();
  properties["distinct_id"] = std::move(event.distinct_id);
  properties["$lib"] = "ovra-desktop";
  return Json{
      {"event", std::move(event.name)}, {"properties", std::move(properties)}, {"timestamp", utc_now_iso8601()}};
}

}  // namespace

// Everything the caller's threads and the sender share. The mutex guards the queue, both counters
// and the stop flag; the key, URL and cancellable are set before the thread starts and stay fixed.
struct AnalyticsClient::State {
  State(std::string key, std::string url)
      : api_key(std::move(key)), batch_url(std::move(url)), cancellable(g_cancellable_new()) {
    sender = std::thread([this] { run(); });
  }

  ~State() {
    {
      // Set under the lock, so the sender cannot check the flag, miss the change and then sleep
      // through the notification.
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    // Interrupts a send in progress; otherwise join() could wait until the server answers or the
    // timeout runs out.
    g_cancellable_cancel(cancellable.get());
    sender.join();
  }

  // Blocks until there is work; empty when the client is stopping.
  std::vector<Json> next_batch() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return stopping || !queue.empty(); });
    std::vector<Json> batch;
    // Stopping wins over queued work. Otherwise the wait ended because the queue has entries, so
    // an empty batch can only mean stop, and run() uses it as its end signal.
    if (stopping) return batch;
    while (!queue.empty() && batch.size() < kBatchLimit) {
      batch.push_back(std::move(queue.front()));
      queue.pop_front();
    }
    return batch;
  }

  void mark_handled(std::size_t count) {
    {
      std::lock_guard lock(mutex);
      // Failed sends count too, or a flush would wait its full limit after each lost batch.
      handled += count;
    }
    done.notify_all();
  }

  // Failures are not reported: analytics never disturbs the program.
  void post(SoupSession* session, std::vector<Json> batch) {
    Json body = {{"api_key", api_key}, {"batch", std::move(batch)}};
    const std::string text = body.dump();
    auto message = shell::adopt(soup_message_new("POST", batch_url.c_str()));
    if (!message) return;
    shell::GBytesPtr request(g_bytes_new(text.data(), text.size()));
    soup_message_set_request_body_from_bytes(message.get(), "application/json", request.get());
    shell::GErrorSlot error;
    shell::GBytesPtr reply(soup_session_send_and_read(session, message.get(), cancellable.get(), error.out()));
  }

  void run() {
    std::unique_ptr<GMainContext, MainContextUnref> context(g_main_context_new());
    // A libsoup session works with the thread-default main context, so this thread gets its own.
    // The inner scope destroys the session before that context is popped.
    g_main_context_push_thread_default(context.get());
    {
      auto session = shell::adopt(
          soup_session_new_with_options("timeout", kSendTimeoutSeconds, "user-agent", "ovra-desktop", nullptr));
      for (auto batch = next_batch(); !batch.empty(); batch = next_batch()) {
        const std::size_t count = batch.size();
        post(session.get(), std::move(batch));
        mark_handled(count);
      }
    }
    g_main_context_pop_thread_default(context.get());
  }

  const std::string api_key;
  const std::string batch_url;
  const shell::GObjectPtr<GCancellable> cancellable;

  std::mutex mutex;
  std::condition_variable wake;  // the sender: work or stop
  std::condition_variable done;  // flushers: a batch was handled
  std::deque<Json> queue;
  std::uint64_t queued = 0;   // events accepted so far
  std::uint64_t handled = 0;  // events sent or given up so far
  bool stopping = false;

  std::thread sender;  // last: starts once everything above exists
};

AnalyticsClient::AnalyticsClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The state stays at the same heap address when the client moves, so the running thread's pointer
// to it remains valid. A moved-from client has no state and must not be used for capture() or
// flush().
AnalyticsClient::AnalyticsClient(AnalyticsClient&&) noexcept = default;
AnalyticsClient& AnalyticsClient::operator=(AnalyticsClient&&) noexcept = default;
AnalyticsClient::~AnalyticsClient() = default;

void AnalyticsClient::capture(AnalyticsEvent event) {
  Json entry = batch_entry(std::move(event));
  {
    std::lock_guard lock(state_->mutex);
    // A dropped event is not added to queued, so no flush waits for it.
    if (state_->queue.size() >= kQueueLimit) return;
    state_->queue.push_back(std::move(entry));
    ++state_->queued;
  }
  state_->wake.notify_one();
}

bool AnalyticsClient::flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  // The target is fixed on entry: with 5 queued and 3 handled it waits for 2 more, and events
  // captured meanwhile do not prolong it. This relies on the queue being first in, first out.
  const std::uint64_t target = state_->queued;
  return state_->done.wait_for(lock, limit, [&] { return state_->handled >= target; });
}

std::optional<AnalyticsClient> analytics_init(std::string_view project_key, std::string_view endpoint) {
  if (project_key.empty()) return std::nullopt;
  // Trailing slashes are removed first so that exactly one stands before the appended path.
  std::string url(endpoint);
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/batch/";
  return AnalyticsClient(std::make_unique<AnalyticsClient::State>(std::string(project_key), std::move(url)));
}

}  // namespace ovra::desktop
