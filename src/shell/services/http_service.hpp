// "plugin:http|…": the pages' HTTP requests, sent by the host within the granted URL scope.
#pragma once

#include <memory>

#include "shell/service.hpp"
#include "shell/services/http_service_factory.hpp"
#include "shell/services/http_transfers.hpp"

namespace ovra::shell {

class HttpService final : public Service {
 public:
  // Construct on the main thread: the session works on the main context. Tests pass a session
  // of their own (one that trusts their certificate); the application uses make_http_service.
  explicit HttpService(GObjectPtr<SoupSession> session);

  std::string_view name() const override { return "http"; }
  void declare(ModuleCommands& commands) override;

 private:
  HttpTransfers transfers_;
};

}  // namespace ovra::shell
