// Figures for the overlay windows: show command to input card mapped with its page drawn, and
// to keyboard focus (median, p95 over 30 shows); the web process's memory before and after 100
// show/hide cycles of each overlay. Printed, never asserted; disabled in the test run and
// started by scripts/bench_overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "overlay/overlay_commands.hpp"
#include "overlay_desktop.hpp"

namespace ovra::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A helper program for the length of the benchmark (the compositor).
class Helper {
 public:
  explicit Helper(const char* program) {
    const char* argv[] = {program, nullptr};
    // G_SPAWN_DO_NOT_REAP_CHILD keeps the program a direct child, so the destructor can wait for
    // it. A failed start is tolerated: pid_ goes back to 0 and the benchmark runs without the
    // program.
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid_,
                       nullptr)) {
      pid_ = 0;
    }
    std::this_thread::sleep_for(300ms);
  }
  ~Helper() {
    // The guard matters: kill with pid 0 would signal this process's whole group.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

 private:
  GPid pid_ = 0;
};

// Polls every millisecond; the time from `start` until the predicate held.
template <class Predicate>
double millis_until(Clock::time_point start, Predicate predicate) {
  while (!predicate()) {
    // -1 stands for a wait given up after 10 s; no measured time can be negative.
    if (Clock::now() - start > 10s) return -1;
    std::this_thread::sleep_for(1ms);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's values in show order. Needs at least one value.
// With 30 values the median is index 15 and p95 is index 30 * 95 / 100 = 28, the second largest.
std::string summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const double median = values[values.size() / 2];
  const double p95 = values[std::min(values.size() - 1, values.size() * 95 / 100)];
  char line[64];
  std::snprintf(line, sizeof line, "median %.1f ms, p95 %.1f ms", median, p95);
  return line;
}

// PSS of this process's web processes, in MB.
double web_process_pss() {
  const std::string self = std::to_string(getpid());
  double kilobytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of /proc that are not processes have no stat file, and a process may end during the
    // walk; both are skipped.
    if (!std::getline(stat, line)) continue;
    // The name stands in parentheses and may itself hold spaces or parentheses, so fields are
    // counted from the last one. From "4711 (WebKitWebProces) S 4200 ..." the text after it gives
    // state S and parent 4200.
    const auto close = line.rfind(')');
    // The kernel cuts process names to 15 characters, hence the missing last letter.
    if (close == std::string::npos || line.find("WebKitWebProces") == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent != self) continue;
    std::ifstream rollup(entry.path() / "smaps_rollup");
    while (std::getline(rollup, line)) {
      // Only a line that starts with "Pss:" counts, not its breakdown such as "Pss_Anon:". PSS
      // divides shared pages among their users, so the sum over several processes does not count
      // them twice.
      if (line.rfind("Pss:", 0) == 0) kilobytes += std::stod(line.substr(4));
    }
  }
  return kilobytes / 1024;
}

struct Overlay {
  const char* label;
  Scenario::Body show;
  Scenario::Body hide;
};

TEST(OverlayBench, DISABLED_ShowToFocusAndMemoryOverCycles) {
  WindowManager window_manager;
  Helper compositor("xcompmgr");
  // The body runs on a worker thread, so its sleeps and polls leave the main loop free to show the
  // windows.
  run_overlay_scenario([](Scenario& s) {
    s.warp(400, 300);
    std::vector<double> drawn, focused;
    for (int i = 0; i < 30; ++i) {
      // Reports pile up over the whole run, so the wait below looks for one more than there were
      // before the command.
      const std::size_t rendered = s.count("input-textarea", "rendered");
      const auto start = Clock::now();
      s.call(overlay::show_input_textarea);
      unsigned long xid = 0;
      drawn.push_back(millis_until(start, [&] {
        return s.count("input-textarea", "rendered") > rendered && (xid = s.xid("input-textarea")) &&
               s.geometry(xid).viewable;
      }));
      // Same start as above, but polled only after the drawn wait has ended: focus that came
      // earlier is still timed from here on.
      focused.push_back(millis_until(start, [&] { return s.has_focus(xid); }));
      s.call(overlay::hide_input_textarea);
      // The next show must not find this window still under its label.
      eventually([&] { return !s.exists("input-textarea"); });
      std::this_thread::sleep_for(50ms);
    }
    if (std::getenv("OVRA_BENCH_VERBOSE")) {
      for (std::size_t i = 0; i < drawn.size(); ++i)
        std::printf("  show %zu: drawn %.1f, focused %.1f\n", i, drawn[i], focused[i]);
    }
    std::printf("input card, show to mapped and drawn: %s\n", summary(drawn).c_str());
    std::printf("input card, show to keyboard focus:   %s\n", summary(focused).c_str());

    const Overlay overlays[] = {
        {"input-textarea", overlay::show_input_textarea, overlay::hide_input_textarea},
        {"response-popup", overlay::show_response_popup, overlay::hide_response_popup},
        {"listening-popup", overlay::show_listening_popup, overlay::hide_listening_popup},
        {"loading-spinner", overlay::show_loading_spinner, overlay::hide_loading_spinner},
    };
    std::this_thread::sleep_for(1s);
    // Taken after the 30 timed shows, so what those cost is not part of the growth.
    const double before = web_process_pss();
    for (const Overlay& overlay : overlays) {
      for (int i = 0; i < 100; ++i) {
        const std::size_t rendered = s.count(overlay.label, "rendered");
        s.call(overlay.show);
        eventually([&] { return s.count(overlay.label, "rendered") > rendered; });
        s.call(overlay.hide);
        eventually([&] { return !s.exists(overlay.label); });
      }
      // Cumulative: each figure includes the cycles of the overlays before it.
      std::printf("after 100 cycles of %-16s web process PSS %.1f MB\n", overlay.label, web_process_pss());
    }
    std::this_thread::sleep_for(2s);
    const double after = web_process_pss();
    std::printf("web process PSS: before %.1f MB, after 400 cycles %.1f MB, growth %.1f MB\n", before, after,
                after - before);
  });
}

}  // namespace
}  // namespace ovra::testing
