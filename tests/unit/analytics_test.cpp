/*
 * Runs the analytics client against a small HTTP server in the same process and checks what
 * arrives there. A test captures events, calls flush to wait for the sending, and then reads the
 * recorded requests. The server works on its own thread and can leave requests unanswered, which
 * lets the tests cover a slow server, a client destroyed in the middle of a send and a flush that
 * runs out of time. Other tests cover a refused connection, an empty key, the building of events
 * and the start-up output. The fixture points the configuration folder at a temporary directory,
 * so the stored id lands there.
 */
#include "desktop/analytics.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "desktop/analytics_client.hpp"
#include "desktop/installation_id.hpp"
#include "desktop_test_env.hpp"
#include "shell/gobject_ptr.hpp"

namespace ovra::desktop {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Long enough never to be reached by a send that can complete; the tests do not time.
constexpr std::chrono::seconds kPatience{30};

const std::string kKey = "phc_" + std::string(44, 'k');

// A PostHog ingestion endpoint on 127.0.0.1, run by a thread of its own. In holding mode it
// keeps every request unanswered until release().
class FakePostHog {
 public:
  enum class Mode { answer, hold };

  // A request as it came in: `content_type` is empty when the header is missing, and `body` is a
  // discarded value when the text is not valid JSON.
  struct Request {
    std::string method;
    std::string path;
    std::string content_type;
    Json body;
  };

  explicit FakePostHog(Mode mode)
      : mode_(mode), context_(g_main_context_new()), loop_(g_main_loop_new(context_.get(), FALSE)) {
    // libsoup attaches a listening server to the thread's default context, so this one is made the
    // default while the server is set up. Without it the requests would wait on the test thread's
    // context, which nobody runs.
    g_main_context_push_thread_default(context_.get());
    server_ = shell::adopt(soup_server_new(nullptr, nullptr));
    soup_server_add_handler(server_.get(), nullptr, &FakePostHog::handle, this, nullptr);
    shell::GErrorSlot error;
    // Port 0 lets the system choose a free one, which is read back below from the server's
    // address.
    const bool listening = soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out());
    g_main_context_pop_thread_default(context_.get());
    if (!listening) throw std::runtime_error(error.message());

    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    // Started last, when everything the handler touches is ready. A client that connects before
    // the loop runs just waits in the socket's queue.
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_.get());
      g_main_loop_run(loop_.get());
      g_main_context_pop_thread_default(context_.get());
    });
  }

  ~FakePostHog() {
    // Through the loop itself: a quit before the loop runs would be lost.
    g_main_context_invoke(
        context_.get(),
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_.get());
    // The members are destroyed after this body, so the thread must have ended before the loop,
    // the server and the mutex go away.
    thread_.join();
  }

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    // Hands out a copy made under the lock, so a test can go through it while the server thread
    // adds more.
    return requests_;
  }

  // Until `count` requests have arrived (held ones included); false if they never do.
  bool wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting as well, so requests that arrived earlier count and
    // a wake-up without a new request does no harm.
    return arrived_.wait_for(lock, kPatience, [&] { return requests_.size() >= count; });
  }

  // The events of every request, in arrival order.
  std::vector<Json> events() {
    // The client may put two events in one batch or in two requests; the tests count events here
    // so that either way passes.
    std::vector<Json> all;
    for (const Request& request : requests()) {
      for (const Json& event : request.body["batch"]) all.push_back(event);
    }
    return all;
  }

  // Answers the held requests, and every later one at once.
  void release() {
    // Runs on the server thread, which is why `mode_` and `held_` need no lock. A request that
    // comes in before this callback gets its turn is still held, and then answered here with the
    // others.
    g_main_context_invoke(
        context_.get(),
        [](gpointer data) -> gboolean {
          auto* self = static_cast<FakePostHog*>(data);
          self->mode_ = Mode::answer;
          for (SoupServerMessage* message : self->held_) {
            answer(message);
            soup_server_message_unpause(message);
          }
          self->held_.clear();
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  static void answer(SoupServerMessage* message) {
    static constexpr char kOk[] = R"({"status":"Ok"})";
    soup_server_message_set_status(message, 200, nullptr);
    // The body is handed over without a copy, so it has to be static. The size leaves out the
    // closing zero byte: the text alone is sent.
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_STATIC, kOk, sizeof kOk - 1);
  }

  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<FakePostHog*>(data);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    const char* type = soup_message_headers_get_content_type(soup_server_message_get_request_headers(message), nullptr);
    {
      std::lock_guard lock(self->mutex_);
      // The last argument turns parse exceptions off, as none may pass through libsoup's C code.
      // The request is recorded before the mode is looked at, so `wait_for_requests` also sees
      // held ones.
      self->requests_.push_back({soup_server_message_get_method(message), path, type ? type : "",
                                 Json::parse(std::string(body->data, body->length), nullptr, false)});
    }
    self->arrived_.notify_all();
    if (self->mode_ == Mode::hold) {
      soup_server_message_pause(message);
      self->held_.push_back(message);
      return;
    }
    answer(message);
  }

  struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
  };
  struct LoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
  };

  Mode mode_;  // server thread only
  // Members are destroyed from the last to the first, so the server goes before the loop and the
  // context it runs on.
  std::unique_ptr<GMainContext, ContextUnref> context_;
  std::unique_ptr<GMainLoop, LoopUnref> loop_;
  shell::GObjectPtr<SoupServer> server_;
  guint port_ = 0;
  std::vector<SoupServerMessage*> held_;  // server thread only
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::condition_variable arrived_;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
std::string refused_endpoint() {
  // Binding to port 0 gets a free port and getsockname tells which; closing the socket without
  // ever listening leaves an address that refuses connections.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The no_proxy pair keeps requests to the local server from going through a proxy set in the
// environment. `home` has to stand before `config`, whose initialiser reads its path.
class AnalyticsTest : public ::testing::Test {
 protected:
  ScopedEnv no_proxy{"no_proxy", "127.0.0.1,localhost"};
  ScopedEnv no_proxy_upper{"NO_PROXY", "127.0.0.1,localhost"};
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.path().string()};
};

TEST_F(AnalyticsTest, SendsEventsAsPostHogBatch) {
  FakePostHog server(FakePostHog::Mode::answer);
  auto client = analytics_init(kKey, server.endpoint());
  ASSERT_TRUE(client.has_value());

  client->capture(app_started_event("id-1"));
  client->capture(tracked_event("opened", Json{{"page", "settings"}}));
  ASSERT_TRUE(client->flush(kPatience));

  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/batch/");
    EXPECT_EQ(request.content_type, "application/json");
    // Compared inside EXPECT_TRUE so that a failure prints only the length: EXPECT_EQ would write
    // the key to the log.
    EXPECT_TRUE(request.body.value("api_key", "") == kKey)
        << "api_key differs (length " << request.body.value("api_key", "").size() << ")";
  }
  const auto events = server.events();
  ASSERT_EQ(events.size(), 2u);

  EXPECT_EQ(events[0]["event"], "app_started");
  const Json& started = events[0]["properties"];
  std::vector<std::string> names;
  for (const auto& [name, value] : started.items()) names.push_back(name);
  // The order of the names counts here, not just the set.
  EXPECT_EQ(names, (std::vector<std::string>{"app_version", "platform", "distinct_id", "$lib"}));
  EXPECT_EQ(started["app_version"], "0.1.0");
  EXPECT_EQ(started["platform"], "linux");
  EXPECT_EQ(started["distinct_id"], "id-1");
  EXPECT_TRUE(events[0]["timestamp"].is_string());

  EXPECT_EQ(events[1]["event"], "opened");
  EXPECT_EQ(events[1]["properties"]["page"], "settings");
  EXPECT_EQ(events[1]["properties"]["distinct_id"], analytics_distinct_id());
}

TEST_F(AnalyticsTest, FlushGivesUpOnASilentServerAndSendingGoesOn) {
  FakePostHog server(FakePostHog::Mode::hold);
  auto client = analytics_init(kKey, server.endpoint());
  ASSERT_TRUE(client.has_value());

  client->capture(app_started_event("id-1"));
  // The server holds the request, so the flush runs into its limit and returns false. The event
  // must not be lost by that: the count of two below also fails if it is sent twice.
  EXPECT_FALSE(client->flush(analytics_flush_limit));

  server.release();
  client->capture(tracked_event("later", nullptr));
  ASSERT_TRUE(client->flush(kPatience));
  const auto events = server.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "app_started");
  EXPECT_EQ(events[1]["event"], "later");
}

TEST_F(AnalyticsTest, ClientEndsWhileASendHangs) {
  FakePostHog server(FakePostHog::Mode::hold);
  {
    auto client = analytics_init(kKey, server.endpoint());
    ASSERT_TRUE(client.has_value());
    client->capture(app_started_event("id-1"));
    // Makes sure the send is really under way; otherwise the client might end before it had sent
    // anything.
    ASSERT_TRUE(server.wait_for_requests(1));
    EXPECT_FALSE(client->flush(std::chrono::milliseconds(100)));
  }  // must not wait for the server
  EXPECT_EQ(server.requests().size(), 1u);
}

// A refused connection ends the send too, so a true flush means that nothing is left to wait for,
// not that the events arrived.
TEST_F(AnalyticsTest, AbsentServerConfirmsTheFlush) {
  auto client = analytics_init(kKey, refused_endpoint());
  ASSERT_TRUE(client.has_value());
  client->capture(app_started_event("id-1"));
  EXPECT_TRUE(client->flush(kPatience));
}

TEST_F(AnalyticsTest, NoKeyNoClient) {
  FakePostHog server(FakePostHog::Mode::answer);
  EXPECT_FALSE(analytics_init("", server.endpoint()).has_value());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AnalyticsTest, TrackedEventTakesTheMembersOfAnObjectOnly) {
  // Values that are not objects, and an empty object, all give an event with an empty object of
  // properties rather than null or an error.
  const Json no_members[] = {nullptr, "text", Json::array({1, 2}), 5, true, Json::object()};
  for (const Json& properties : no_members) {
    AnalyticsEvent event = tracked_event("", properties);
    EXPECT_EQ(event.name, "");
    EXPECT_EQ(event.properties, Json::object()) << properties.dump();
  }

  const Json nested = Json::parse(R"({"z": 1, "a": {"b": [1, {"c": null}]}, "list": [3]})");
  AnalyticsEvent event = tracked_event("clicked", nested);
  EXPECT_EQ(event.name, "clicked");
  EXPECT_EQ(event.distinct_id, analytics_distinct_id());
  EXPECT_EQ(event.properties.dump(), nested.dump());  // same members, same order
}

TEST_F(AnalyticsTest, StartUpPrintsBothLinesAndStoresTheId) {
  ::testing::internal::CaptureStdout();
  start_analytics();
  // Reading the captured text also ends the capture, so later output goes to the real stdout
  // again.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[Analytics] Initializing PostHog analytics\n[Analytics] PostHog initialized successfully\n");
  EXPECT_TRUE(std::filesystem::exists(home.path() / "ovra" / "analytics_id"));
}

}  // namespace
}  // namespace ovra::desktop
