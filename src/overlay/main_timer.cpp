/*
 * Turns a std::function into a one-shot GLib timeout. The job lives on the heap, owned by the
 * source, whose destroy notify deletes it after the run or when the source is removed before
 * firing.
 */
#include "overlay/main_timer.hpp"

#include <glib.h>

#include <memory>

#include "base/callback_guard.hpp"

namespace ovra::overlay {
namespace {

using Job = std::function<void()>;

gboolean run_once(gpointer data) {
  guard_callback("overlay timer failed", *static_cast<Job*>(data));
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)); }

}  // namespace

void after(std::chrono::milliseconds delay, std::function<void()> job) {
  auto owned = std::make_unique<Job>(std::move(job));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &run_once, owned.release(), &free_job);
}

}  // namespace ovra::overlay
