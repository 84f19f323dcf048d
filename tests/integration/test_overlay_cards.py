"""Overlay cards of the real executable: built ahead of the hotkey, fresh at every open, none left
behind, and transparent windows that keep no earlier frame."""

import os
import sys
import time
import unittest

from ask_settings import PROVIDER_PORT, hotkey_opens, write_config
from harness import App, Desktop, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402

OVERLAY_TITLES = ("Ovra Input", "Ovra Response", "Ovra Listening", "Ovra Loading")
# A hotkey within 500 ms of the last one is taken for a key repeat and dropped.
HOTKEY_REPEAT_GAP = 0.6


def differing_share(first, second, contrast=32):
    """The share of pixels that differ clearly (by more than `contrast` in a channel) between two
    images of one size: text, pictures and a caret count, shading noise does not."""
    if (first.width, first.height) != (second.width, second.height):
        return 1.0
    a, b = first.rgb, second.rgb
    different = sum(abs(a[i] - b[i]) > contrast for i in range(len(a)))
    return different / (first.width * first.height)


# A blinking caret changes less than this share of a card; a line of text and a thumbnail more.
SAME_LOOK = 0.001


def settled(desktop, window, tolerance=SAME_LOOK):
    """The window's look once three captures in a row agree (a blinking caret is within tolerance)."""
    captures = [desktop.capture(window)]

    def steady():
        captures.append(desktop.capture(window))
        return len(captures) >= 3 and all(differing_share(a, captures[-1]) <= tolerance for a in captures[-3:-1])

    wait_until(steady, timeout=20, what="the window's look to settle")
    return captures[-1]


def right_edges(image, darkest=6):
    """For each row, the x of its right-most pixel brighter than transparent black, or -1."""
    edges = []
    for y in range(image.height):
        row = image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
        edges.append(next((x for x in range(image.width - 1, -1, -1) if max(row[3 * x:3 * x + 3]) > darkest), -1))
    return edges


class OverlayCardsTest(unittest.TestCase):
    def start_resident(self, desktop):
        write_config(desktop, "openai")
        app = App(desktop).__enter__()
        self.addCleanup(app.__exit__, None, None, None)
        app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
        app.wait_for_output(r"Registering global hotkey", timeout=10)
        return app

    def open_card(self, desktop, app):
        """Opens the input card and waits until its page has rendered (its keys work from then on)."""
        card, mark = hotkey_opens(desktop, app, "Ovra Input")
        wait_until(lambda: desktop.active_window() == card, timeout=10, what="the card to take the focus")
        # The card's page reads the settings as it renders; the ask controller read them first.
        wait_until(lambda: sum("Config parsed successfully" in line for line in app.lines(start=mark)) >= 2,
                   timeout=20, what="the input card's page to render")
        return card, mark

    def close_card(self, desktop, card):
        desktop.key("Escape")
        desktop.wait_for_window_gone(card, timeout=10)
        time.sleep(HOTKEY_REPEAT_GAP)

    def test_every_hotkey_opens_a_fresh_card_beside_the_pointer(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop:
            app = self.start_resident(desktop)
            card, mark = self.open_card(desktop, app)
            fresh = settled(desktop, card)
            # Typed text and a thumbnail left in the card.
            desktop.type("left behind")
            time.sleep(0.5)  # the card takes one action per 400 ms
            desktop.key("Tab")
            app.wait_for_output(r"Manual screenshot captured\. Count: 1$", timeout=15, start=mark)
            used = settled(desktop, card)
            self.assertGreater(differing_share(fresh, used), 3 * SAME_LOOK, "the card did not change")
            self.close_card(desktop, card)

            again, _ = self.open_card(desktop, app)
            self.assertNotEqual(again, card)
            self.assertLessEqual(differing_share(fresh, settled(desktop, again)), SAME_LOOK,
                                 "the card kept something of the previous one")

    def test_fifty_opens_leave_one_hidden_spare_per_overlay_and_no_window(self):
        with Desktop(size=(1280, 1024)) as desktop:
            app = self.start_resident(desktop)
            for _ in range(50):
                card, _ = self.open_card(desktop, app)
                self.close_card(desktop, card)
            for title in OVERLAY_TITLES:
                wait_until(lambda: len(desktop.find_windows(f"^{title}$", visible=False)) == 1, timeout=20,
                           what=f"one {title} window")
                self.assertEqual(desktop.find_windows(f"^{title}$"), [], f"a {title} window is shown")

    # Open: the earlier frames of the card's first-display shrink stay in the popup's transparent area
    # under a compositor. A clear of the GTK window before each draw, a forced whole-window redraw
    # and WebKit's damage features turned off did not change it: the trail is in the web view's
    # own frames.
    @unittest.expectedFailure
    def test_popup_after_its_answer_shows_nothing_beside_the_card(self):
        with FakeProviders(PROVIDER_PORT), Desktop(size=(1280, 1024), compositor=True) as desktop:
            app = self.start_resident(desktop)
            card, mark = self.open_card(desktop, app)
            desktop.type("What is on my screen?")
            desktop.key("Return")
            popup = app.wait_for_window("^Ovra Response$", timeout=30)
            app.wait_for_output(r"STREAM COMPLETE EVENT RECEIVED", timeout=30, start=mark)
            # The card shrinks to its answer at first display; every row of it ends at one right edge.
            # Earlier, larger frames left behind would stand out to the right of the card.
            edges = right_edges(settled(desktop, popup))
            rows = [y for y, edge in enumerate(edges) if edge >= 0]
            self.assertTrue(rows, "the popup shows no card")
            corner = 24  # rounded corners
            band = edges[rows[0] + corner:rows[-1] - corner]
            self.assertLessEqual(max(band) - min(band), 4, f"the card's rows end at {min(band)} to {max(band)}")


if __name__ == "__main__":
    unittest.main()
