// Figures for the HTTP service's relay of a streamed answer: body throughput, and the time from
// the server's write of a small event to the service's reply with it. Printed, never asserted;
// disabled in the test run and started by scripts/bench_http_relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_app.hpp"
#include "http_test_server.hpp"
#include "shell/services/http_service.hpp"
#include "shell/services/http_session.hpp"

namespace ovra::shell {
namespace {

using Clock = std::chrono::steady_clock;

class Relay {
 public:
  ReplyValue call(const std::string& command, Json args) {
    auto reply = std::make_shared<std::optional<ReplyValue>>();
    CommandCall call;
    call.name = "plugin:http|" + command;
    call.payload = std::move(args);
    call.scopes = scopes_;
    call.responder = Responder([reply](ReplyValue value) { *reply = std::move(value); });
    commands_.run(app_, std::move(call));
    while (!reply->has_value()) g_main_context_iteration(nullptr, TRUE);
    return std::move(**reply);
  }

  Json open(const std::string& url) {
    const Json config{{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"data", nullptr}};
    const ReplyValue rid = call("fetch", {{"clientConfig", config}});
    return call("fetch_send", {{"rid", rid.json}}).json;
  }

 private:
  GrantedScopes scopes_{{ScopeValues{{Json{{"url", "http://127.0.0.1:*/*"}}}, {}}}, {}};
  HttpService service_{make_http_session()};
  testing::FakeApp app_;
  CommandRegistry commands_ = [this] {
    CommandRegistry commands;
    commands.declare(service_);
    return commands;
  }();
};

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void print_percentiles(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) { return values[static_cast<std::size_t>(q * (values.size() - 1))]; };
  std::printf("%s: p50 %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms (%zu pieces)\n", what, at(0.5), at(0.9), at(0.99),
              values.back(), values.size());
}

TEST(HttpRelayBench, DISABLED_ThroughputAndEventLatency) {
  testing::TestHttpServer server;
  Relay relay;

  // Throughput of one large body, from the send to its last piece.
  constexpr std::size_t size = 64 * 1024 * 1024;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const Json response = relay.open(server.url("/big?bytes=" + std::to_string(size)));
    std::size_t received = 0;
    for (;;) {
      const ReplyValue piece = relay.call("fetch_read_body", {{"rid", response["rid"]}});
      if (piece.bytes.size() <= 1) break;
      received += piece.bytes.size() - 1;
    }
    const double seconds = milliseconds(Clock::now() - start) / 1000.0;
    std::printf("body throughput: %.1f MB/s (%zu bytes)\n", received / seconds / 1e6, received);
  }

  // One event at a time: a read waits, the server writes a stamped event, the reply carries it.
  const Json stream = relay.open(server.url("/stream"));
  const Json rid = {{"rid", stream["rid"]}};
  std::vector<double> latencies;
  for (int i = 0; i < 500; ++i) {
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      server.write_piece("", [](std::string& piece) {
        piece = "data: {\"t\":" + std::to_string(now_ns()) + ",\"delta\":\"a few tokens\"}\n\n";
      });
    });
    const ReplyValue piece = relay.call("fetch_read_body", rid);
    const std::int64_t received = now_ns();
    writer.join();
    const std::string text(piece.bytes.begin(), piece.bytes.end() - 1);
    const std::int64_t written = std::stoll(text.substr(text.find(':', 6) + 1));
    latencies.push_back((received - written) / 1e6);
  }
  print_percentiles("event latency, server write to service reply", latencies);

  // A burst: the server writes events as fast as it can while the reads follow.
  constexpr int burst = 5000;
  std::thread writer([&] {
    for (int i = 0; i < burst; ++i) server.write_piece("data: {\"delta\":\"token\"}\n\n");
    server.end_stream();
  });
  const auto start = Clock::now();
  std::size_t pieces = 0;
  std::size_t bytes = 0;
  for (;;) {
    const ReplyValue piece = relay.call("fetch_read_body", rid);
    if (piece.bytes.size() <= 1) break;
    ++pieces;
    bytes += piece.bytes.size() - 1;
  }
  writer.join();
  const double seconds = milliseconds(Clock::now() - start) / 1000.0;
  std::printf("event burst: %d events (%zu bytes) in %zu pieces, %.0f events/s\n", burst, bytes, pieces,
              burst / seconds);
}

}  // namespace
}  // namespace ovra::shell
