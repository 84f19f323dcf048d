"""Closed cards free their web views: after many hotkey/Escape cycles the host's count of live web
views (said on stderr by the test build at each change) is back at its idle value, one view for the
main window and one for each overlay's hidden spare. A view still referenced after its window closed
keeps its page, and its memory, in the shared web process."""

import re
import unittest

from harness import Desktop, wait_until
from overlay_cards import OVERLAY_TITLES, OverlayCase, resident

CYCLES = 20
LIVE_VIEWS = re.compile(r"^Live web views: (\d+)\s*$")


def live_views(app):
    """The last count the host said, or None before its first."""
    counts = [int(match.group(1)) for line in app.lines(stream="stderr") if (match := LIVE_VIEWS.match(line))]
    return counts[-1] if counts else None


class OverlayViewsTest(OverlayCase):
    def test_card_cycles_leave_the_live_web_views_at_their_idle_count(self):
        with Desktop(size=(1280, 1024)) as desktop, resident(desktop) as app:
            self.wait_until_resident(app)
            # The first card brings the spinner's and the popup's spares: from then on, the idle count.
            card, _ = self.open_card(desktop, app)
            self.close_card(desktop, card)
            for title in OVERLAY_TITLES:
                wait_until(lambda: len(desktop.find_windows(f"^{title}$", visible=False)) == 1, what=f"one {title} window")
            idle = 1 + len(OVERLAY_TITLES)
            wait_until(lambda: live_views(app) == idle, what=f"{idle} live web views at idle")

            for _ in range(CYCLES):
                card, _ = self.open_card(desktop, app)
                self.close_card(desktop, card)
            try:
                wait_until(lambda: live_views(app) == idle, what=f"{idle} live web views again")
            except TimeoutError:
                self.fail(f"{live_views(app)} web views alive after {CYCLES} card cycles, {idle} at idle")


if __name__ == "__main__":
    unittest.main()
