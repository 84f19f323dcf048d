#include "overlay/spares.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "overlay/main_timer.hpp"

namespace ovra::overlay {
namespace {

using namespace std::chrono_literals;

// Past the hotkey cards' entry animations (0.12 s input, 0.2 s listening): the spares' pages load in
// the web process that draws them.
constexpr auto after_card_entry = 400ms;

// The hotkey cards keep theirs always; the others are only needed once a question is asked.
void keep_spares_where(shell::AppHandle& app, bool opened_by_hotkey) {
  for (const OverlayKind* kind : overlay_kinds) {
    if (kind->opened_by_hotkey == opened_by_hotkey) keep_spare(app, *kind);
  }
}

// The spinner's and the popup's spares, once `card` is mapped and past its entry: built earlier,
// they would hold up the card's own first frames.
void keep_spares_for_question(shell::AppHandle& app, shell::Window& card) {
  card.when_mapped([&app] { after(after_card_entry, [&app] { keep_spares_where(app, false); }); });
}

Result<void> build(shell::AppHandle& app, const OverlayKind& kind) {
  // Placed beside the pointer when it is taken.
  return app.build_spare(overlay_options(kind));
}

}  // namespace

void keep_spare(shell::AppHandle& app, const OverlayKind& kind) {
  if (app.has_spare(kind.label) || app.window(kind.label)) return;
  if (auto built = build(app, kind); !built) {
    std::fprintf(stderr, "%.*s spare failed: %s\n", static_cast<int>(kind.label.size()), kind.label.data(),
                 built.error().c_str());
  }
}

void keep_spares(shell::AppHandle& app) { keep_spares_where(app, true); }

Result<shell::Window*> take_spare(shell::AppHandle& app, const OverlayKind& kind) {
  const std::string label(kind.label);
  if (app.window(label)) return fail("a window with label `" + label + "` already exists");
  if (!app.has_spare(label)) {
    if (auto built = build(app, kind); !built) return fail(built.error());
  }
  shell::Window* window = app.adopt_spare(label);
  if (!window) return fail("the spare window of `" + label + "` could not be taken");
  if (kind.opened_by_hotkey) {
    // A kept card is its own successor by then. Out of the close first: a new window is not built
    // while another is being torn down.
    window->when_destroyed([&app, &kind] { app.run_on_main([&app, &kind] { keep_spare(app, kind); }); });
    keep_spares_for_question(app, *window);
  }
  return window;
}

}  // namespace ovra::overlay
