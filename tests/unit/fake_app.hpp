// A stand-in for the running application in logic tests: records what is asked of it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"

namespace ovra::testing {

// Each call only changes public fields, which tests read or set directly; no real window is
// opened.
class FakeWindow final : public shell::Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  void show() override { visible = true; }
  void hide() override { visible = false; }
  // Focusing also shows the window. Hiding it later does not clear focused.
  void focus() override {
    visible = true;
    focused = true;
  }
  void unminimize() override { minimized = false; }
  void minimize() override { minimized = true; }
  void close() override { closed = true; }
  void move(int new_x, int new_y) override {
    x = new_x;
    y = new_y;
  }
  void set_startup_id(const std::string& token) override { startup_id = token; }
  bool is_visible() const override { return visible; }
  bool has_focus() const override { return focused; }
  unsigned long native_id() const override { return 0; }
  void eval(const std::string& script) override { scripts.push_back(script); }
  void on_close_request(std::function<bool()> handler) override { close_request = std::move(handler); }
  // The job is only stored, and FakeApp::drain() does not run it; a test that wants it run must
  // call it from mapped_jobs.
  void when_mapped(std::function<void()> job) override { mapped_jobs.push_back(std::move(job)); }
  // Runs the job at once, inside the call, unlike the mapped and destroyed jobs.
  void when_page_calls(std::function<void()> job) override { job(); }
  void when_destroyed(std::function<void()> job) override { destroyed_jobs.push_back(std::move(job)); }

  // A new window counts as visible; build_spare() clears the flag for spares.
  bool visible = true, focused = false, minimized = false, closed = false;
  int x = 0, y = 0;
  std::string startup_id;
  std::vector<std::string> scripts;
  std::function<bool()> close_request;
  std::vector<std::function<void()>> mapped_jobs, destroyed_jobs;

 private:
  std::string label_;
};

class FakeApp final : public shell::AppHandle {
 public:
  // Queues the job even though on_main_thread() says true, so nothing runs until the test calls
  // drain().
  void run_on_main(std::function<void()> job) override { main_jobs.push_back(std::move(job)); }
  void spawn(std::function<void()> job) override { tasks.push_back(std::move(job)); }
  bool on_main_thread() const override { return true; }
  void emit(const std::string& event, const Json& payload) override { emitted.emplace_back(event, payload); }
  // The map keeps ownership. The pointer is valid until the entry is removed or add_window()
  // replaces it.
  shell::Window* window(std::string_view label) override {
    auto it = windows.find(std::string(label));
    return it == windows.end() ? nullptr : it->second.get();
  }
  Result<shell::Window*> create_window(const shell::WindowOptions& options) override {
    if (windows.contains(options.label)) return fail("a window with label `" + options.label + "` already exists");
    auto& slot = windows[options.label];
    slot = std::make_unique<FakeWindow>(options.label);
    created.push_back(options);
    return slot.get();
  }
  // Spares live in their own map, so window() does not find them before adopt_spare() moves them
  // over.
  Result<void> build_spare(const shell::WindowOptions& options) override {
    if (spares.contains(options.label)) return fail("a spare window with label `" + options.label + "` exists");
    auto window = std::make_unique<FakeWindow>(options.label);
    window->visible = false;
    spares[options.label] = std::move(window);
    created.push_back(options);
    return {};
  }
  bool has_spare(std::string_view label) const override { return spares.contains(std::string(label)); }
  shell::Window* adopt_spare(std::string_view label) override {
    auto spare = spares.find(std::string(label));
    // A label already in use leaves the spare where it is, so it can still be adopted later.
    if (spare == spares.end() || windows.contains(spare->first)) return nullptr;
    auto& slot = windows[spare->first];
    // The window is moved out before the erase, which destroys the map node that spare points to.
    // It stays hidden until show() is called.
    slot = std::move(spare->second);
    spares.erase(spare);
    return slot.get();
  }
  // Only records the code; the test process goes on.
  void exit(int code) override { exit_code = code; }
  shell::StateMap& managed() override { return state; }

  // Unlike create_window(), this replaces a window of the same label, destroying the old one, and
  // adds nothing to created.
  FakeWindow& add_window(const std::string& label) {
    auto& slot = windows[label];
    slot = std::make_unique<FakeWindow>(label);
    return *slot;
  }
  // Runs queued work until none is left.
  void drain() {
    // The outer loop is needed because jobs queue further jobs. If a task queues a main job that
    // queues another task, the first pass runs the first two and the second pass the third. A job
    // that always queues itself again would never let this return.
    while (!tasks.empty() || !main_jobs.empty()) {
      for (auto* queue : {&tasks, &main_jobs}) {
        while (!queue->empty()) {
          // The job leaves the queue before it runs, since it may push to the same queue.
          auto job = std::move(queue->front());
          queue->pop_front();
          job();
        }
      }
    }
  }

  std::deque<std::function<void()>> main_jobs, tasks;
  std::vector<std::pair<std::string, Json>> emitted;
  std::map<std::string, std::unique_ptr<FakeWindow>> windows;
  std::map<std::string, std::unique_ptr<FakeWindow>> spares;
  // Holds the options of both create_window() and build_spare(), in call order; refused calls are
  // not recorded.
  std::vector<shell::WindowOptions> created;
  std::optional<int> exit_code;
  shell::StateMap state;
};

}  // namespace ovra::testing
