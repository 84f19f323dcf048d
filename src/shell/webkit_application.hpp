// The running desktop application on WebKitGTK: web views by label, the page bridge, events,
// services, the main-thread queue and the worker pool.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/application.hpp"
#include "shell/event_hub.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/live_views.hpp"
#include "shell/main_queue.hpp"
#include "shell/network_process_watch.hpp"
#include "shell/reload_backoff.hpp"
#include "shell/service.hpp"
#include "shell/shell_context.hpp"
#include "shell/spare_schedule.hpp"
#include "shell/state_map.hpp"
#include "shell/webkit_window.hpp"
#include "shell/worker_pool.hpp"

namespace ovra::shell {

class WebKitApplication final : public Application {
 public:
  // Main thread, after GTK is initialised.
  WebKitApplication(ShellContext context, StateMap state, std::vector<std::unique_ptr<Service>> services,
                    SetupStep setup, CommandRegistry commands);
  ~WebKitApplication() override;

  int run() override;
  // Declares each service's commands, then sets each up, in the order added.
  void set_up_services();

  void run_on_main(std::function<void()> job) override;
  void spawn(std::function<void()> job) override;
  bool on_main_thread() const override;
  void emit(const std::string& event, const Json& payload) override;
  Window* window(std::string_view label) override;
  Result<Window*> create_window(const WindowOptions& options) override;
  Result<void> build_spare(const WindowOptions& options) override;
  bool has_spare(std::string_view label) const override;
  Window* adopt_spare(std::string_view label) override;
  void exit(int code) override;
  StateMap& managed() override { return state_; }

  // The dispatch of one page call, after the bridge has checked its sender.
  void dispatch(CommandCall call, const std::string& page_url);

 private:
  void register_schemes();
  static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  void handle_ipc(WebKitURISchemeRequest* request);
  void handle_asset(WebKitURISchemeRequest* request);
  WebKitWindow* window_of_view(WebKitWebView* view) const;
  std::unique_ptr<WebKitWindow> make_window(const WindowOptions& options, bool spare);
  // The spares asked for, once the pages rest; none while the pages' web process is being replaced.
  void ready_waiting_spares();
  // Takes a closed window out of its registry; it is kept until its GTK window is gone.
  void set_aside(WebKitWindow& window);
  // A closed reused window becomes its label's spare, unless the label has one or the pages are
  // being reloaded.
  bool keep_as_spare(WebKitWindow& window);
  void forget(WebKitWindow& window);
  std::string bootstrap_script(const std::string& label, bool spare) const;
  WebKitWindow* main_window() const;
  // The web process of every page has ended: its windows are noted on the spot, and closed,
  // dropped or reloaded on the next turn, once all of them have heard of it.
  void web_process_ended(WebKitWindow& window, std::string_view why);
  void recover();
  void reload_main_page();
  void main_page_recovered();
  // The pages' network process ended; the second call comes once their web process has a new one.
  void network_process_ended();
  void reopen_page_job_channels();
  void network_process_replaced();

  ShellContext context_;
  StateMap state_;
  MainQueue main_queue_;
  WorkerPool workers_;
  std::string invoke_key_;
  EventHub events_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupStep setup_;
  CommandRegistry commands_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitSettings> settings_;
  GObjectPtr<WebKitWebsitePolicies> policies_;
  GObjectPtr<WebKitWebView> first_view_;  // every later view is related to it
  LiveViews live_views_;
  std::map<std::string, std::unique_ptr<WebKitWindow>, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<WebKitWindow>, std::less<>> spares_;  // by the label they will carry
  std::vector<std::unique_ptr<WebKitWindow>> closing_;                        // closed, letting their pages go
  // From a web process's end until the reloaded main page calls the host: spares asked for meanwhile
  // are built then, in the new web process, or when one is taken.
  bool recovering_ = false;
  bool recovery_posted_ = false;
  std::string death_cause_;
  std::vector<std::string> dead_windows_;
  std::map<std::string, WindowOptions, std::less<>> deferred_spares_;  // asked for, not built yet
  SpareSchedule spare_schedule_{[this] { ready_waiting_spares(); }};
  ReloadBackoff reload_backoff_;
  guint reload_timer_ = 0;
  NetworkProcessWatch network_watch_{{.ended = [this] { network_process_ended(); },
                                      .nudge = [this] { reopen_page_job_channels(); },
                                      .replaced = [this] { network_process_replaced(); }}};
  int exit_code_ = 0;
};

}  // namespace ovra::shell
