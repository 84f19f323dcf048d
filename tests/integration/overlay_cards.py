"""What the overlay card tests share: a resident Ovra with the Ask hotkey, opening and closing
the input card as a person does, and comparing what windows look like."""

import time
import unittest

from ask_settings import hotkey_opens, write_config
from harness import App, wait_until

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


def resident(desktop):
    """Ovra with stored settings, to be entered: ready once its main page and hotkey are."""
    write_config(desktop, "openai")
    return App(desktop)


class OverlayCase(unittest.TestCase):
    @staticmethod
    def wait_until_resident(app):
        app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
        app.wait_for_output(r"Registering global hotkey", timeout=10)

    def open_card(self, desktop, app):
        """Opens the input card and waits until its page has rendered (its keys work from then on)."""
        card, mark = hotkey_opens(desktop, app, "Ovra Input")
        wait_until(lambda: desktop.active_window() == card, timeout=10, what="the card to take the focus")
        # The card's page reads the settings as it renders (the ask controller opens it with the
        # settings it keeps, which hold a key here).
        wait_until(lambda: any("Config parsed successfully" in line for line in app.lines(start=mark)),
                   timeout=30, what="the input card's page to render")
        return card, mark

    def close_card(self, desktop, card):
        desktop.key("Escape")
        desktop.wait_for_window_gone(card, timeout=10)
        time.sleep(HOTKEY_REPEAT_GAP)
