// The keys pressed in a view and not yet released. A window hidden on a key press (Escape closes a
// card) never hears that key's release, and WebKit takes the key's next press in that view for an
// auto-repeat, which pages ignore; a window kept for another show lets the view hear the releases
// first.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace ovra::shell {

class HeldKeys {
 public:
  void pressed(const GdkEventKey& press);
  void released(const GdkEventKey& release);
  // Sends `view` a release of each key still held, as if it had been let go.
  void release_all(GtkWidget* view);

 private:
  struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };
  std::vector<std::unique_ptr<GdkEvent, EventFree>> presses_;
};

}  // namespace ovra::shell
