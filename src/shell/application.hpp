// The running desktop application: web views by label, the page bridge, events, services,
// the main-thread queue and the worker pool.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/event_hub.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/main_queue.hpp"
#include "shell/service.hpp"
#include "shell/shell_context.hpp"
#include "shell/state_map.hpp"
#include "shell/webkit_window.hpp"
#include "shell/worker_pool.hpp"

namespace ovra::shell {

// Takes a host command; false when the name is not one of the host's.
using CommandHandler = std::function<bool(AppHandle&, CommandCall&)>;
// Runs once, on the main thread, right after the main window is built.
using SetupStep = std::function<Result<void>(AppHandle&)>;

class Application;

class AppBuilder {
 public:
  AppBuilder();

  template <class T>
  AppBuilder& manage(std::string_view type_name, std::shared_ptr<T> value) {
    state_.manage(type_name, std::move(value));
    return *this;
  }
  // Services are set up in the order added, while the application is built.
  AppBuilder& service(std::unique_ptr<Service> service);
  AppBuilder& setup(SetupStep step);
  AppBuilder& commands(CommandHandler handler);

  // Builds the application on the calling (main) thread; services' set-up runs here.
  Result<std::unique_ptr<Application>> build(ShellContext context);

 private:
  StateMap state_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupStep setup_;
  CommandHandler commands_;
};

class Application final : public AppHandle {
  struct BuildKey {};  // only AppBuilder constructs an application

 public:
  Application(BuildKey, ShellContext context, StateMap state, std::vector<std::unique_ptr<Service>> services,
              SetupStep setup, CommandHandler commands);
  ~Application() override;

  // Builds and shows "main", runs the setup step, then the event loop; returns the exit code.
  int run();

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
  friend class AppBuilder;
  void register_schemes();
  static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  void handle_ipc(WebKitURISchemeRequest* request);
  void handle_asset(WebKitURISchemeRequest* request);
  WebKitWindow* window_of_view(WebKitWebView* view) const;
  std::unique_ptr<WebKitWindow> make_window(const WindowOptions& options, bool spare);
  void forget(WebKitWindow& window);
  std::string bootstrap_script(const std::string& label, bool spare) const;
  Service* find_service(std::string_view name) const;

  ShellContext context_;
  StateMap state_;
  MainQueue main_queue_;
  WorkerPool workers_;
  std::string invoke_key_;
  EventHub events_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupStep setup_;
  CommandHandler commands_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitSettings> settings_;
  GObjectPtr<WebKitWebsitePolicies> policies_;
  GObjectPtr<WebKitWebView> first_view_;  // every later view is related to it
  std::map<std::string, std::unique_ptr<WebKitWindow>, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<WebKitWindow>, std::less<>> spares_;  // by the label they will carry
  int exit_code_ = 0;
};

}  // namespace ovra::shell
