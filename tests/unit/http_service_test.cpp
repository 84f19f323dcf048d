/*
 * Drives HttpService through the commands a page uses, against servers on the loopback address.
 * The order matters: fetch checks a request and answers an id, fetch_send spends that id and
 * answers status, headers and a body id, and fetch_read_body is repeated with the body id until it
 * reports the end. Replies arrive through the main context, which the tests turn themselves with
 * pump_until, settle and the fixture's wait. The fixture holds the scope, the service and a plain
 * server; tests add TLS, silent or broken servers where they need them.
 */
#include "shell/services/http_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "fake_app.hpp"
#include "http_test_server.hpp"
#include "shell/services/http_session.hpp"
#include "url/url_scope.hpp"

namespace ovra::shell {
namespace {

using testing::SilentListener;
using testing::TestHttpServer;

using Clock = std::chrono::steady_clock;

// Runs the test thread's main context until `done` holds. The deadline only keeps a broken
// case from hanging the suite; nothing is timed.
template <class Predicate>
bool pump_until(Predicate done) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // The iteration does not block, so `done` and the deadline are looked at again even when no
    // source ever fires. The short sleep keeps an idle wait from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Lets whatever is ready on the main context run.
void settle() {
  // Fifty rounds of at least 1 ms each also give the server's side time to act. A "not answered
  // yet" check after this means that no reply came within roughly that time.
  for (int i = 0; i < 50; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A reply that may still be on its way. The responder holds its own share of the slot, so a reply
// that comes after this object is gone still has somewhere to go.
struct Pending {
  std::shared_ptr<std::optional<ReplyValue>> reply = std::make_shared<std::optional<ReplyValue>>();
  bool answered() const { return reply->has_value(); }
};

// Builds the list of pairs that clientConfig.headers takes: {"X-Key", "a"} becomes [["X-Key",
// "a"]].
Json header_list(std::initializer_list<std::pair<const char*, const char*>> headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

Json bytes_of(std::string_view text) {
  Json list = Json::array();
  // Without the cast, a char above 127 could become a negative number where char is signed, and
  // the service takes only byte values. "hi" gives [104, 105].
  for (const char c : text) list.push_back(static_cast<std::uint8_t>(c));
  return list;
}

// Any port and path, but only the literal address 127.0.0.1. The name localhost is outside this
// scope, and the redirect test relies on that.
GrantedScopes loopback_scope() {
  ScopeValues values;
  values.allow = {Json{{"url", "http://127.0.0.1:*/*"}}, Json{{"url", "https://127.0.0.1:*/*"}}};
  return GrantedScopes{{values}, {}};
}

std::filesystem::path trust_file() {
  // The process id keeps test processes that run at the same time off each other's file, while
  // each call within one process gives the same path.
  return std::filesystem::temp_directory_path() / ("ovra-http-test-ca-" + std::to_string(::getpid()) + ".pem");
}

// A session that trusts the test certificate, as only a test builds it. The database reads
// its file at each handshake.
GObjectPtr<SoupSession> trusting_session() {
  GErrorSlot error;
  auto database = adopt(g_tls_file_database_new(trust_file().c_str(), error.out()));
  EXPECT_TRUE(database) << error.message();
  return make_http_session(database.get());
}

// Every test gets its own service and server, so ids, connections and request counts start afresh.
// The certificate file and the environment variable are shared by the whole suite.
class HttpServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Left empty when the variable was not set, so that tear-down can tell "unset" from "set to an
    // empty string".
    if (const char* old = std::getenv("no_proxy")) saved_no_proxy_ = old;
    // Keeps a proxy configured in the environment from taking the loopback requests.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first fixture builds its session from it.
    std::ofstream(trust_file()) << testing::test_tls_certificate;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(trust_file());
    if (saved_no_proxy_) {
      setenv("no_proxy", saved_no_proxy_->c_str(), 1);
    } else {
      unsetenv("no_proxy");
    }
  }
  // Runs while the service and the server still exist, so callbacks left over from a test are
  // dispatched before their owners go.
  void TearDown() override { settle(); }

  // Starts a command and returns without waiting for its reply. The registry is built for this one
  // call and gone on return, so whatever links fetch to fetch_send or a read has to live in the
  // service.
  Pending begin(HttpService& service, const std::string& command, Payload args) {
    Pending pending;
    CommandCall call;
    call.name = "plugin:http|" + command;
    call.window_label = "main";
    call.payload = std::move(args);
    call.scopes = scopes_;
    call.responder = Responder([slot = pending.reply](ReplyValue value) { *slot = std::move(value); });
    CommandRegistry commands;
    commands.declare(service);
    // Must come before the run, which moves the call and its name away.
    EXPECT_TRUE(commands.find(call.name)) << call.name;
    commands.run(app_, std::move(call));
    return pending;
  }
  Pending start(HttpService& service, const std::string& command, Json args) {
    return begin(service, command, Payload(std::move(args)));
  }
  Pending start(const std::string& command, Json args) { return start(service_, command, std::move(args)); }

  // On a timeout the made-up error reply lets the caller's checks fail normally instead of reading
  // an empty slot. The reply is copied out, so a Pending can be waited for more than once.
  ReplyValue wait(const Pending& pending) {
    EXPECT_TRUE(pump_until([&] { return pending.answered(); })) << "no reply";
    return pending.answered() ? **pending.reply : ReplyValue{ReplyValue::Kind::error, {}, {}, "no reply"};
  }
  ReplyValue call(const std::string& command, Json args) { return wait(start(command, std::move(args))); }

  // A complete GET configuration in which `extra` replaces whole top-level fields. A "url" in
  // `extra` therefore wins over the argument, which the refusal cases use.
  static Json config(const std::string& url, Json extra = Json::object()) {
    Json config{{"method", "GET"},
                {"url", url},
                {"headers", Json::array()},
                {"data", nullptr},
                {"maxRedirections", nullptr},
                {"connectTimeout", nullptr},
                {"proxy", nullptr},
                {"danger", nullptr}};
    config.update(extra);
    return Json{{"clientConfig", config}};
  }

  // fetch + fetch_send; the response, or the error text in "error".
  Json open(HttpService& service, const Json& args) {
    const ReplyValue rid = wait(start(service, "fetch", args));
    // A refused fetch and a failed send look alike to the caller: an object with nothing but
    // "error".
    if (rid.kind != ReplyValue::Kind::json) return Json{{"error", rid.error}};
    const ReplyValue response = wait(start(service, "fetch_send", {{"rid", rid.json}}));
    if (response.kind != ReplyValue::Kind::json) return Json{{"error", response.error}};
    return response.json;
  }
  Json open(const Json& args) { return open(service_, args); }

  // Reads the body to its end; the pieces as they came.
  std::vector<std::string> read_pieces(const Json& response) {
    // The last byte of each reply is a flag: 0 after data, 1 for the end. The bytes 'h', 'i', 0
    // add the piece "hi"; a lone 1 ends the loop and adds nothing, so an empty body gives an empty
    // list.
    std::vector<std::string> pieces;
    for (;;) {
      const ReplyValue piece = call("fetch_read_body", {{"rid", response["rid"]}});
      EXPECT_EQ(piece.kind, ReplyValue::Kind::bytes) << piece.error;
      // Also keeps back() below from being called on an empty reply, and ends the loop on an
      // error, which would otherwise repeat.
      if (piece.kind != ReplyValue::Kind::bytes || piece.bytes.empty()) return pieces;
      if (piece.bytes.back() == 1) {
        EXPECT_EQ(piece.bytes.size(), 1u) << "the end carries no data";
        return pieces;
      }
      pieces.emplace_back(piece.bytes.begin(), piece.bytes.end() - 1);
    }
  }
  std::string read_all(const Json& response) {
    std::string body;
    for (const auto& piece : read_pieces(response)) body += piece;
    return body;
  }

  static inline std::optional<std::string> saved_no_proxy_;
  GrantedScopes scopes_ = loopback_scope();
  testing::FakeApp app_;
  HttpService service_{trusting_session()};
  TestHttpServer server_;
};

// These faults are all found by fetch itself, before any id is given out, which is why the
// server's request count must still be 0 at the end.
TEST_F(HttpServiceTest, RefusesRequestsThatAPageMayNotMake) {
  struct Case {
    const char* what;
    Json extra;
    std::string error;  // the reply starts with it
  };
  const std::string ok_url = server_.url("/text");
  const std::vector<Case> cases = {
      {"a proxy", {{"proxy", {{"all", "http://proxy:8080"}}}}, "clientConfig.proxy is not allowed"},
      {"relaxed TLS checks", {{"danger", {{"acceptInvalidCerts", true}}}}, "clientConfig.danger is not allowed"},
      {"a host outside the scope",
       {{"url", "https://example.com/v1"}},
       url_not_allowed_message("https://example.com/v1")},
      {"a scheme outside the scope", {{"url", "ftp://127.0.0.1/x"}}, url_not_allowed_message("ftp://127.0.0.1/x")},
      {"no URL", {{"url", "not a url"}}, "invalid URL"},
      {"CR in a header value",
       {{"headers", header_list({{"Authorization", "Bearer sk-secret\r\nX: y"}})}},
       "invalid value for header Authorization"},
      {"LF in a header value",
       {{"headers", header_list({{"X-Key", "sk-secret\nX: y"}})}},
       "invalid value for header X-Key"},
      {"a header name that is no token",
       {{"headers", header_list({{"Bad Name", "sk-secret"}})}},
       "invalid header name"},
      {"a method that is no token", {{"method", "GE T"}}, "invalid HTTP method"},
      {"a tunnel", {{"method", "CONNECT"}}, "invalid HTTP method"},
      {"a body that is not bytes", {{"data", Json::array({1, 256})}}, "clientConfig.data must be"},
      {"a negative redirect limit", {{"maxRedirections", -1}}, "clientConfig.maxRedirections must be"},
  };
  for (const auto& c : cases) {
    const ReplyValue reply = call("fetch", config(ok_url, c.extra));
    ASSERT_EQ(reply.kind, ReplyValue::Kind::error) << c.what;
    // Finding the text at position 0 means the error starts with it; what follows may vary.
    EXPECT_EQ(reply.error.rfind(c.error, 0), 0u) << c.what << ": " << reply.error;
    // An error text can end up in a log or on the page, so it may name the header but must not
    // quote its value.
    EXPECT_EQ(reply.error.find("sk-secret"), std::string::npos) << c.what << ": a header value in the error";
  }
  EXPECT_EQ(call("fetch", Json{{"nothing", 1}}).error, "clientConfig must be an object");
  EXPECT_EQ(server_.requests_seen(), 0);
}

// The /echo answer is the method, the headers one to a line, an empty line and the body, so each
// part of the request can be looked for in it. The request claims a length of 999 for a body of 2
// bytes.
TEST_F(HttpServiceTest, SendsMethodHeadersAndBodyAndAnswersTheResponse) {
  const Json response = open(
      config(server_.url("/echo"),
             {{"method", "POST"},
              {"headers",
               header_list({{"Content-Type", "application/json"}, {"X-Custom", "a value"}, {"Content-Length", "999"}})},
              {"data", bytes_of("{}")}}));
  ASSERT_FALSE(response.contains("error")) << response;
  EXPECT_EQ(response["status"], 200);
  EXPECT_EQ(response["statusText"], "OK");
  EXPECT_EQ(response["url"], server_.url("/echo"));
  EXPECT_TRUE(response["rid"].is_number_unsigned());
  const std::string echoed = read_all(response);
  EXPECT_EQ(echoed.rfind("POST\n", 0), 0u) << echoed;
  EXPECT_NE(echoed.find("Content-Type: application/json\n"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("X-Custom: a value\n"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("Content-Length: 2\n"), std::string::npos) << "the client's own length wins: " << echoed;
  // The line break before the braces shows that the body is exactly "{}", with nothing in front of
  // it.
  EXPECT_EQ(echoed.substr(echoed.size() - 3), "\n{}");

  const Json text = open(config(server_.url("/text")));
  EXPECT_NE(std::find(text["headers"].begin(), text["headers"].end(), Json::array({"X-Test", "yes"})),
            text["headers"].end())
      << text["headers"];
  EXPECT_EQ(read_all(text), "hello");
}

TEST_F(HttpServiceTest, AnswersEachPieceOfAStreamAsItArrives) {
  const Json response = open(config(server_.url("/stream")));
  ASSERT_EQ(response["status"], 200) << response;
  const Json rid = {{"rid", response["rid"]}};

  server_.write_piece("data: one\n\n");
  const ReplyValue first = call("fetch_read_body", rid);
  ASSERT_EQ(first.kind, ReplyValue::Kind::bytes) << first.error;
  EXPECT_EQ(std::string(first.bytes.begin(), first.bytes.end() - 1), "data: one\n\n");
  EXPECT_EQ(first.bytes.back(), 0);

  // The next read waits for the server, not for the end of the body.
  const Pending second = start("fetch_read_body", rid);
  // Gives a wrong early reply the chance to show up before the check that there is none.
  settle();
  EXPECT_FALSE(second.answered());
  server_.write_piece("data: two\n\n");
  const ReplyValue two = wait(second);
  EXPECT_EQ(std::string(two.bytes.begin(), two.bytes.end() - 1), "data: two\n\n");

  server_.end_stream();
  // The end is reported once, as the single byte 1. After that the id is forgotten, and one more
  // read is an error.
  EXPECT_EQ(call("fetch_read_body", rid).bytes, Bytes{1});
  EXPECT_EQ(call("fetch_read_body", rid).error, "no response body with id " + response["rid"].dump());
}

TEST_F(HttpServiceTest, AReadHandsOverEverythingAlreadyBuffered) {
  TestHttpServer tls(true);
  for (TestHttpServer* host : {&server_, &tls}) {
    const Json response = open(config(host->url("/stream")));
    const Json rid = {{"rid", response["rid"]}};
    std::string sent;
    for (int i = 0; i < 500; ++i) {
      const std::string event = "data: {\"delta\":\"token " + std::to_string(i) + "\"}\n\n";
      host->write_piece(event);
      sent += event;
    }
    // Without this wait the read could overtake the server and rightly return only part of the
    // burst.
    host->wait_written(sent.size());
    // One read has to return all 500 events. Each is 26 bytes plus the digits of its number, 13000
    // + 10 + 180 + 1200 = 14390 bytes together.
    const ReplyValue burst = call("fetch_read_body", rid);
    ASSERT_EQ(burst.kind, ReplyValue::Kind::bytes) << burst.error;
    const std::string received(burst.bytes.begin(), burst.bytes.end() - 1);
    EXPECT_EQ(received.size(), sent.size()) << (host->tls() ? "https" : "http");
    // Compared as a bool so that a failure does not print both long texts.
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(burst.bytes.back(), 0);

    // The end behind buffered pieces comes after them, on its own.
    host->write_piece("data: last\n\n");
    host->end_stream();
    EXPECT_EQ(read_all(response), "data: last\n\n");
  }
}

TEST_F(HttpServiceTest, ABodyThatBreaksOffHandsOverItsDataThenTheError) {
  // Two whole chunks, "data: " and "hello", then one that announces hex 40, or 64 bytes, and
  // delivers the 9 of "cut short" before the connection ends.
  testing::RawResponseServer broken(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "6\r\ndata: \r\n5\r\nhello\r\n40\r\ncut short");
  const Json response = open(config(broken.url("/stream")));
  ASSERT_EQ(response["status"], 200) << response;
  const Json rid = {{"rid", response["rid"]}};
  std::string received;
  ReplyValue piece;
  // Stops at the first reply that is not data, whether a clean end or an error; the checks below
  // tell which it was.
  for (piece = call("fetch_read_body", rid); piece.kind == ReplyValue::Kind::bytes && piece.bytes.back() == 0;
       piece = call("fetch_read_body", rid)) {
    received.append(piece.bytes.begin(), piece.bytes.end() - 1);
  }
  // Only the start is fixed: the bytes of the unfinished chunk may or may not be handed over.
  EXPECT_EQ(received.rfind("data: hello", 0), 0u) << received;
  ASSERT_EQ(piece.kind, ReplyValue::Kind::error) << "the break is no clean end";
  EXPECT_FALSE(piece.error.empty());
  // An error uses up the body id just as a clean end does.
  EXPECT_EQ(call("fetch_read_body", rid).error, "no response body with id " + response["rid"].dump());
}

// A provider answers every question of a session on one connection (and one TLS handshake);
// questions are POSTs, which libsoup would send on a new connection each.
TEST_F(HttpServiceTest, RequestsReadToTheirEndShareOneConnection) {
  TestHttpServer tls(true);
  const Json question_config = {{"method", "POST"}, {"data", bytes_of("{\"stream\":true}")}};
  for (TestHttpServer* host : {&server_, &tls}) {
    for (int question = 0; question < 3; ++question) {
      const Json answer = open(config(host->url("/stream"), question_config));
      host->write_piece("data: " + std::to_string(question) + "\n\n");
      host->end_stream();
      // Reading to the end is what frees the connection for the next question, so it must happen
      // before the next open.
      EXPECT_EQ(read_all(answer), "data: " + std::to_string(question) + "\n\n");
    }
    EXPECT_EQ(read_all(open(config(host->url("/text")))), "hello");
    // Three questions and one GET, counted for each server separately. The GET has to reuse the
    // connection of the POSTs too.
    EXPECT_EQ(host->requests_seen(), 4);
    EXPECT_EQ(host->connections_seen(), 1u) << (host->tls() ? "https" : "http");
  }
}

TEST_F(HttpServiceTest, BodiesArriveByteForByte) {
  // Several megabytes, so that the body cannot come in one piece, and 17 bytes more so that its
  // length is no round block size.
  constexpr std::size_t size = 6 * 1024 * 1024 + 17;
  const Json big = open(config(server_.url("/big?bytes=" + std::to_string(size))));
  const auto pieces = read_pieces(big);
  EXPECT_GT(pieces.size(), 1u);
  std::size_t index = 0;
  std::size_t wrong = 0;
  for (const auto& piece : pieces) {
    // The index runs on across pieces, so one lost or doubled byte shifts everything behind it and
    // shows up as many wrong bytes. They are counted, not reported one by one.
    for (const char byte : piece) wrong += static_cast<std::uint8_t>(byte) != testing::big_body_byte(index++);
  }
  EXPECT_EQ(index, size);
  EXPECT_EQ(wrong, 0u);

  const Json empty = open(config(server_.url("/empty")));
  EXPECT_EQ(empty["status"], 200);
  EXPECT_TRUE(read_pieces(empty).empty());
}

// The page's form of a call with a body: its JSON arguments, a zero byte, the body.
Bytes framed_call(const Json& args, const Bytes& body) {
  // The JSON text cannot hold a raw zero byte, because dump() escapes control characters. The
  // first zero is therefore the separator, and the body may contain zeros of its own. Arguments {}
  // with body "b" give '{', '}', 0, 'b'.
  const std::string text = args.dump();
  Bytes framed(text.begin(), text.end());
  framed.push_back(0);
  framed.insert(framed.end(), body.begin(), body.end());
  return framed;
}

TEST_F(HttpServiceTest, ABodySentAsTheCallsBytesArrivesByteForByte) {
  // Every byte value, zeros included, over 2 MB.
  Bytes body(2 * 1024 * 1024 + 3);
  // The factor 7 is odd, so every run of 256 bytes holds each value once, and i / 256 moves each
  // run on by one: byte 0 is 0, byte 256 is 1793 mod 256 = 1. Blocks that were swapped or dropped
  // would not line up.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  const Json args = config(server_.url("/echo"), {{"method", "POST"}});
  const ReplyValue rid = wait(begin(service_, "fetch", framed_call(args, body)));
  ASSERT_EQ(rid.kind, ReplyValue::Kind::json) << rid.error;
  const ReplyValue response = wait(start("fetch_send", {{"rid", rid.json}}));
  ASSERT_EQ(response.kind, ReplyValue::Kind::json) << response.error;
  const std::string echoed = read_all(response.json);
  // The comparison below counts back from the end of the answer, which must be at least as long as
  // the body for that.
  ASSERT_GE(echoed.size(), body.size());
  EXPECT_NE(echoed.find("Content-Length: " + std::to_string(body.size()) + "\n"), std::string::npos);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), echoed.end() - static_cast<std::ptrdiff_t>(body.size()),
                         [](std::uint8_t sent, char got) { return sent == static_cast<std::uint8_t>(got); }));

  struct Case {
    const char* what;
    Bytes payload;
    std::string error;
  };
  const std::vector<Case> refused = {
      {"no zero byte after the arguments", Bytes{'{', '}'}, "the body must follow the arguments after a zero byte"},
      {"arguments that are not JSON", Bytes{'{', 0, 'b'}, "the call's arguments are not JSON"},
      {"a body given twice",
       framed_call(config(server_.url("/echo"), {{"method", "POST"}, {"data", bytes_of("a")}}), Bytes{'b'}),
       "clientConfig.data must be null when the body follows the arguments"},
      {"a URL outside the scope", framed_call(config("https://example.com/v1", {{"method", "POST"}}), Bytes{'b'}),
       url_not_allowed_message("https://example.com/v1")},
  };
  for (const auto& c : refused) {
    const ReplyValue reply = wait(begin(service_, "fetch", c.payload));
    ASSERT_EQ(reply.kind, ReplyValue::Kind::error) << c.what;
    EXPECT_EQ(reply.error, c.error) << c.what;
  }
  // The one request is the echo above; the refused calls did not reach the server.
  EXPECT_EQ(server_.requests_seen(), 1);
}

// An HTTP error status is still an answer: the send succeeds, and the body, which may explain the
// error, can be read as usual. Only a failure to get a response is an error reply.
TEST_F(HttpServiceTest, ErrorStatusesAreResponsesWithTheirBodies) {
  for (const auto& [status, text] : std::vector<std::pair<int, std::string>>{{400, "Bad Request"},
                                                                             {401, "Unauthorized"},
                                                                             {404, "Not Found"},
                                                                             {500, "Internal Server Error"},
                                                                             {503, "Service Unavailable"}}) {
    const Json response = open(config(server_.url("/status/" + std::to_string(status))));
    EXPECT_EQ(response["status"], status) << response;
    EXPECT_EQ(response["statusText"], text);
    EXPECT_EQ(read_all(response), "status " + std::to_string(status));
  }
}

TEST_F(HttpServiceTest, ConnectionFailuresAreBareErrorsAndNotRetried) {
  const Json args = config("http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/text");
  const ReplyValue rid = call("fetch", args);
  const ReplyValue refused = call("fetch_send", {{"rid", rid.json}});
  ASSERT_EQ(refused.kind, ReplyValue::Kind::error);
  EXPECT_NE(refused.error.find("refused"), std::string::npos) << refused.error;
  // The failed send has used up its id, so the page has to begin again with fetch.
  EXPECT_EQ(call("fetch_send", {{"rid", rid.json}}).error, "no request with id " + rid.json.dump());
  // A string is turned down for its type, even if its text looks like an id.
  EXPECT_EQ(call("fetch_send", {{"rid", "1"}}).error, "rid must be a request id");
}

TEST_F(HttpServiceTest, CancelEndsAPendingSend) {
  // Takes the connection but does not answer, so the send stays pending until it is cancelled.
  SilentListener stalled;
  const ReplyValue rid = call("fetch", config("http://127.0.0.1:" + std::to_string(stalled.port()) + "/x"));
  const Pending send = start("fetch_send", {{"rid", rid.json}});
  settle();
  EXPECT_FALSE(send.answered());
  // Two replies are due: the cancel command's own, which is a success, and the error that ends the
  // waiting send.
  const ReplyValue cancelled = call("fetch_cancel", {{"rid", rid.json}});
  EXPECT_EQ(cancelled.kind, ReplyValue::Kind::json);
  EXPECT_EQ(wait(send).error, "Request cancelled");

  // Before it was sent: the request is gone.
  const ReplyValue unsent = call("fetch", config(server_.url("/text")));
  call("fetch_cancel", {{"rid", unsent.json}});
  EXPECT_EQ(call("fetch_send", {{"rid", unsent.json}}).error, "no request with id " + unsent.json.dump());
}

TEST_F(HttpServiceTest, CancelBodyEndsAPendingReadAndTheConnection) {
  const Json response = open(config(server_.url("/stream")));
  const Json rid = {{"rid", response["rid"]}};
  server_.write_piece("data: one\n\n");
  // Takes the piece already written, so that the next read really has to wait.
  EXPECT_EQ(call("fetch_read_body", rid).kind, ReplyValue::Kind::bytes);
  const Pending read = start("fetch_read_body", rid);
  settle();
  EXPECT_FALSE(read.answered());
  EXPECT_EQ(call("fetch_cancel_body", rid).kind, ReplyValue::Kind::json);
  EXPECT_EQ(wait(read).error, "Request cancelled");
  EXPECT_EQ(call("fetch_read_body", rid).error, "no response body with id " + response["rid"].dump());

  // A body stopped between reads, on a stream that never ends, does not hold the main loop.
  const Json idle = open(config(server_.url("/stream")));
  EXPECT_EQ(call("fetch_cancel_body", {{"rid", idle["rid"]}}).kind, ReplyValue::Kind::json);
  // The server must see its streams close, which shows that cancelling ends the connection and not
  // just the page's read.
  EXPECT_TRUE(pump_until([&] { return server_.ping_streams() == 0; })) << "the connections stay open";
  EXPECT_EQ(read_all(open(config(server_.url("/text")))), "hello");
}

TEST_F(HttpServiceTest, RedirectsAreFollowedWithinTheScopeOnly) {
  // Escaping keeps a target with its own query in one parameter. Nested calls escape once per
  // level, so redirect(redirect("/text")) is a chain of two hops.
  const auto redirect = [&](const std::string& to, int status = 302) {
    gchar* escaped = g_uri_escape_string(to.c_str(), nullptr, FALSE);
    const std::string url = server_.url("/redirect?status=" + std::to_string(status) + "&to=" + escaped);
    g_free(escaped);
    return url;
  };
  const Json followed = open(config(redirect("/text")));
  EXPECT_EQ(followed["status"], 200) << followed;
  EXPECT_EQ(followed["url"], server_.url("/text"));
  EXPECT_EQ(read_all(followed), "hello");

  // The same server under another name. It could be reached, so the error can only come from the
  // scope check on the redirect target.
  const std::string outside = "http://localhost:" + std::to_string(server_.port()) + "/text";
  EXPECT_EQ(open(config(redirect(outside)))["error"], url_not_allowed_message(outside));

  // 303 turns a POST into a GET without its body; 307 keeps both.
  const Json post = {
      {"method", "POST"}, {"data", bytes_of("hi")}, {"headers", header_list({{"Content-Type", "text/plain"}})}};
  const std::string as_get = read_all(open(config(redirect("/echo", 303), post)));
  EXPECT_EQ(as_get.rfind("GET\n", 0), 0u) << as_get;
  // The header described the body, so it has to go with it.
  EXPECT_EQ(as_get.find("Content-Type"), std::string::npos) << as_get;
  const std::string kept = read_all(open(config(redirect("/echo", 307), post)));
  EXPECT_EQ(kept.rfind("POST\n", 0), 0u) << kept;
  EXPECT_EQ(kept.substr(kept.size() - 3), "\nhi");

  // Limits: none followed, or too many.
  const Json unfollowed = open(config(redirect("/text"), {{"maxRedirections", 0}}));
  // With a limit of 0 the redirect itself is the response, not an error.
  EXPECT_EQ(unfollowed["status"], 302);
  // Three redirects against a limit of 2.
  EXPECT_EQ(open(config(redirect(redirect(redirect("/text"))), {{"maxRedirections", 2}}))["error"],
            "too many redirects");
}

TEST_F(HttpServiceTest, CredentialsStayWithTheirOrigin) {
  // Differs from server_ only in its port, which is enough to make it another origin.
  TestHttpServer other;
  const Json secret = {
      {"headers",
       header_list({{"Authorization", "Bearer sk-1"}, {"x-api-key", "sk-2"}, {"Cookie", "c=1"}, {"X-Plain", "p"}})}};
  const auto via = [&](const std::string& target) {
    gchar* escaped = g_uri_escape_string(target.c_str(), nullptr, FALSE);
    const std::string body = read_all(open(config(server_.url(std::string("/redirect?to=") + escaped), secret)));
    g_free(escaped);
    return body;
  };
  const std::string same = via(server_.url("/echo"));
  EXPECT_NE(same.find("Authorization: Bearer sk-1"), std::string::npos) << same;
  EXPECT_NE(same.find("x-api-key: sk-2"), std::string::npos) << same;

  const std::string cross = via(other.url("/echo"));
  // "sk-" is common to both keys, so this one search covers the Authorization and x-api-key
  // headers.
  EXPECT_EQ(cross.find("sk-"), std::string::npos) << cross;
  EXPECT_EQ(cross.find("Cookie"), std::string::npos) << cross;
  // An ordinary header does cross over, so credentials are picked out and not all headers dropped.
  EXPECT_NE(cross.find("X-Plain: p"), std::string::npos) << cross;
}

TEST_F(HttpServiceTest, TlsServersAreChecked) {
  TestHttpServer tls(true);
  const Json trusted = open(config(tls.url("/text")));
  EXPECT_EQ(trusted["status"], 200) << trusted;
  EXPECT_EQ(read_all(trusted), "hello");

  // The system store does not know the test certificate.
  HttpService system_trust(make_http_session());
  const Json untrusted = open(system_trust, config(tls.url("/text")));
  ASSERT_TRUE(untrusted.contains("error")) << untrusted;
  EXPECT_NE(untrusted["error"].get<std::string>().find("TLS"), std::string::npos) << untrusted;

  // A server that takes the connection and never completes the handshake.
  SilentListener silent;
  // The TCP connection itself succeeds here, so the limit has to cover the TLS handshake as well.
  const Json timed_out =
      open(config("https://127.0.0.1:" + std::to_string(silent.port()) + "/x", {{"connectTimeout", 200}}));
  EXPECT_EQ(timed_out["error"], "connection timed out");
}

TEST_F(HttpServiceTest, ParallelRequestsStayIndependent) {
  constexpr int count = 40;
  std::vector<Pending> sends;
  for (int i = 0; i < count; ++i) {
    // Each body has its own size, 1000 to 1039 bytes, so an answer delivered to the wrong request
    // would show.
    const ReplyValue rid = call("fetch", config(server_.url("/big?bytes=" + std::to_string(1000 + i))));
    sends.push_back(start("fetch_send", {{"rid", rid.json}}));
  }
  // A stream left open meanwhile holds no one up.
  const Json stream = open(config(server_.url("/stream")));
  for (int i = 0; i < count; ++i) {
    // Waiting for one reply turns the main context for all of them, so later sends go on while
    // earlier ones are read.
    const ReplyValue response = wait(sends[i]);
    ASSERT_EQ(response.kind, ReplyValue::Kind::json) << response.error;
    EXPECT_EQ(read_all(response.json).size(), static_cast<std::size_t>(1000 + i));
  }
  call("fetch_cancel_body", {{"rid", stream["rid"]}});
}

// Runs the registry directly. The responder writes to a local by reference and the main context is
// not turned, so the refusal has to come before run returns. The error names the command without
// its plugin prefix.
TEST_F(HttpServiceTest, OtherCommandsAreNotFound) {
  CommandRegistry commands;
  commands.declare(service_);
  std::optional<ReplyValue> reply;
  CommandCall call;
  call.name = "plugin:http|fetch_everything";
  call.payload = Json::object();
  call.responder = Responder([&reply](ReplyValue value) { reply = std::move(value); });
  commands.run(app_, std::move(call));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error, "Command fetch_everything not found");
}

}  // namespace
}  // namespace ovra::shell
