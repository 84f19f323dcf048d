// What the platform services share: the resource-id refusal and the window a window command acts
// on. Their arguments are read with shell/command_args.hpp.
#pragma once

#include "base/result.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"
#include "shell/command_args.hpp"

namespace ovra::shell {

class WebKitWindow;

// Answers a call on a resource id ({rid}) that no service handed out.
void reject_unknown_resource(CommandCall& call);

// The window a window or web-view command acts on: the one named by `label`, else the caller's.
Result<WebKitWindow*> target_window(AppHandle& app, const CommandCall& call);

}  // namespace ovra::shell
