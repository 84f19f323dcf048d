"""The real executable: start-up lines, the main window from the embedded pages, second launch."""

import os
import unittest

from harness import App, Desktop


class StartupTest(unittest.TestCase):
    def test_main_window_shows_the_embedded_main_page(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop:
            with App(desktop) as app:
                window = app.wait_for_window("^Ovra$", timeout=30)
                geometry = desktop.window_geometry(window)
                self.assertEqual((geometry.width, geometry.height), (800, 1000))
                # The analytics lines come first, in this order.
                first = app.wait_for_output(r"^\[Analytics\] Initializing PostHog analytics$")
                second = app.wait_for_output(r"^\[Analytics\] PostHog initialized successfully$")
                lines = app.lines()
                self.assertLess(lines.index(first), lines.index(second))
                # The page ran from the executable: its bridge reached the host.
                app.wait_for_output(r"CONSOLE .*\[AppRoot\] mounted", timeout=30)

    def test_second_launch_hands_over_and_exits_zero(self):
        with Desktop(size=(1280, 1024)) as desktop:
            with App(desktop) as first:
                first.wait_for_window("^Ovra$", timeout=30)
                with App(desktop, args=("--flag1",)) as second:
                    self.assertEqual(second.exit_code(timeout=30), 0)
                first.wait_for_output(r"^Second instance detected, focusing existing window$")


if __name__ == "__main__":
    unittest.main()
