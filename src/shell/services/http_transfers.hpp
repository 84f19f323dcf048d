// The pages' requests in flight: sent by libsoup on the main context, hop by hop, and their
// bodies read as the server writes them, all that has arrived per call. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <memory>

#include "shell/command.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/services/http_client_config.hpp"

namespace ovra::shell {

struct HttpTransferTable;

class HttpTransfers {
 public:
  // The text with which a cancelled send or body read fails.
  static constexpr const char* cancelled_message = "Request cancelled";

  explicit HttpTransfers(GObjectPtr<SoupSession> session);
  ~HttpTransfers();  // cancels whatever is still in flight
  HttpTransfers(const HttpTransfers&) = delete;
  HttpTransfers& operator=(const HttpTransfers&) = delete;

  // Holds the request until it is sent; answers its id.
  std::uint32_t add(HttpRequestSpec spec, GrantedScopes scopes);
  // Answers {status, statusText, url, headers, rid} with the id of the body.
  void send(std::uint32_t rid, Responder responder);
  // Answers everything already received (waiting for a first byte) followed by the flag byte 0,
  // or the single byte 1 at the end.
  void read_body(std::uint32_t rid, Responder responder);
  // Drops a request that has no response yet; a pending send fails with cancelled_message.
  void cancel(std::uint32_t rid);
  // Stops a body; a pending read fails with cancelled_message.
  void cancel_body(std::uint32_t rid);

 private:
  std::shared_ptr<HttpTransferTable> table_;
};

}  // namespace ovra::shell
