#include "shell/services/http_service.hpp"

#include <limits>

#include "shell/services/http_session.hpp"

namespace ovra::shell {
namespace {

Result<std::uint32_t> read_rid(const Json& args) {
  const auto rid = args.find("rid");
  const bool whole = rid != args.end() && (rid->is_number_unsigned() || (rid->is_number_integer() && *rid >= 0));
  if (!whole || rid->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("rid must be a request id");
  }
  return rid->get<std::uint32_t>();
}

}  // namespace

HttpService::HttpService(GObjectPtr<SoupSession> session) : transfers_(std::move(session)) {}

bool HttpService::handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) {
  const Responder& responder = call.responder;
  const auto with_rid = [&](auto run) {
    const auto rid = read_rid(call.args());
    if (!rid) return responder.reject(rid.error());
    run(*rid);
  };
  if (command == "fetch") {
    auto spec = read_client_config(call.args(), scopes);
    if (spec) {
      responder.resolve(transfers_.add(std::move(*spec), scopes));
    } else {
      responder.reject(spec.error());
    }
  } else if (command == "fetch_send") {
    with_rid([&](std::uint32_t rid) { transfers_.send(rid, responder); });
  } else if (command == "fetch_read_body") {
    with_rid([&](std::uint32_t rid) { transfers_.read_body(rid, responder); });
  } else if (command == "fetch_cancel") {
    with_rid([&](std::uint32_t rid) {
      transfers_.cancel(rid);
      responder.resolve(nullptr);
    });
  } else if (command == "fetch_cancel_body") {
    with_rid([&](std::uint32_t rid) {
      transfers_.cancel_body(rid);
      responder.resolve(nullptr);
    });
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<Service> make_http_service() { return std::make_unique<HttpService>(make_http_session()); }

}  // namespace ovra::shell
