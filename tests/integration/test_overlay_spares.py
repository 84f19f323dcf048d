"""Many opens of the input card leave exactly one hidden spare per overlay and no window shown."""

import unittest

from harness import Desktop, wait_until
from overlay_cards import OVERLAY_TITLES, OverlayCase, resident


class OverlaySparesTest(OverlayCase):
    def test_fifty_opens_leave_one_hidden_spare_per_overlay_and_no_window(self):
        with Desktop(size=(1280, 1024)) as desktop, resident(desktop) as app:
            self.wait_until_resident(app)
            for _ in range(50):
                card, _ = self.open_card(desktop, app)
                self.close_card(desktop, card)
            for title in OVERLAY_TITLES:
                wait_until(lambda: len(desktop.find_windows(f"^{title}$", visible=False)) == 1, what=f"one {title} window")
                self.assertEqual(desktop.find_windows(f"^{title}$"), [], f"a {title} window is shown")


if __name__ == "__main__":
    unittest.main()
