/*
 * Maps the page's fetch commands onto the transfer table. "fetch" checks and stores a request and
 * answers its id, which "fetch_send" and "fetch_cancel" take; the answer to a send carries a
 * second id, for the body, which the two body commands take.
 */
#include "shell/services/http_service.hpp"

#include <limits>

#include "shell/services/http_session.hpp"

namespace ovra::shell {
namespace {

Result<std::uint32_t> read_rid(const Json& args) {
  const auto rid = args.find("rid");
  const bool whole = rid != args.end() && (rid->is_number_unsigned() || (rid->is_number_integer() && *rid >= 0));
  // The range check precedes the narrowing: 4294967297 would otherwise become 1 and name a
  // different transfer.
  if (!whole || rid->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("rid must be a request id");
  }
  return rid->get<std::uint32_t>();
}

}  // namespace

HttpService::HttpService(GObjectPtr<SoupSession> session) : transfers_(std::move(session)) {}

void HttpService::declare(ModuleCommands& commands) {
  // The request id names a transfer of this service.
  const auto with_rid = [&commands](std::string_view command, auto run) {
    // `run` is captured by value because the handler is called after declare has returned.
    commands.on(command, [run](AppHandle&, CommandCall& call) {
      const auto rid = read_rid(call.args());
      if (!rid) return call.responder.reject(rid.error());
      run(*rid, call.responder);
    });
  };
  commands.on("fetch", [this](AppHandle&, CommandCall& call) {
    auto spec = read_fetch_payload(call.payload, call.scopes);
    if (!spec) return call.responder.reject(spec.error());
    // The scopes are stored with the request, since redirects are checked against them later.
    call.responder.resolve(transfers_.add(std::move(*spec), call.scopes));
  });
  with_rid("fetch_send", [this](std::uint32_t rid, const Responder& responder) { transfers_.send(rid, responder); });
  with_rid("fetch_read_body",
           [this](std::uint32_t rid, const Responder& responder) { transfers_.read_body(rid, responder); });
  with_rid("fetch_cancel", [this](std::uint32_t rid, const Responder& responder) {
    // An unknown id is ignored, so cancelling a request that has just finished still resolves.
    transfers_.cancel(rid);
    responder.resolve(nullptr);
  });
  with_rid("fetch_cancel_body", [this](std::uint32_t rid, const Responder& responder) {
    transfers_.cancel_body(rid);
    responder.resolve(nullptr);
  });
}

std::unique_ptr<Service> make_http_service() { return std::make_unique<HttpService>(make_http_session()); }

}  // namespace ovra::shell
