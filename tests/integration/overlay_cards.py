"""What the overlay card tests share: a resident Ovra with the Ask hotkey, opening and closing
the input card as a person does, and comparing what windows look like."""

import time
import unittest

from ask_settings import hotkey_opens, write_config
from harness import App, Image, wait_until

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


def settled(desktop, window, tolerance=SAME_LOOK, unlike=()):
    """The window's look once three captures in a row agree (a blinking caret is within tolerance)
    and differ from each look in `unlike`."""
    captures = [desktop.capture(window)]

    def steady():
        captures.append(desktop.capture(window))
        look = captures[-1]
        return (len(captures) >= 3 and all(differing_share(a, look) <= tolerance for a in captures[-3:-1])
                and all(differing_share(other, look) > tolerance for other in unlike))

    wait_until(steady, what="the window's look to settle")
    return captures[-1]


def cropped(image, geometry):
    """The part of an image under a window's geometry."""
    row = 3 * image.width
    rgb = b"".join(image.rgb[y * row + 3 * geometry.x:y * row + 3 * (geometry.x + geometry.width)]
                   for y in range(geometry.y, geometry.y + geometry.height))
    return Image(geometry.width, geometry.height, rgb)


def right_edges(image, darkest=6):
    """For each row, the x of its right-most pixel brighter than transparent black, or -1."""
    edges = []
    for y in range(image.height):
        row = image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
        edges.append(next((x for x in range(image.width - 1, -1, -1) if max(row[3 * x:3 * x + 3]) > darkest), -1))
    return edges


def mean_brightness(image):
    """The mean of all channels of an image, 0 to 255."""
    return sum(image.rgb) / max(1, len(image.rgb))


def resident(desktop, **app_options):
    """Ovra with stored settings, to be entered: ready once its main page and hotkey are."""
    write_config(desktop, "openai")
    return App(desktop, **app_options)


class OverlayCase(unittest.TestCase):
    @staticmethod
    def wait_until_resident(app):
        app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
        app.wait_for_output(r"Registering global hotkey")

    def open_card(self, desktop, app):
        """Opens the input card and waits until its page has rendered (its keys work from then on) and
        the card has entered."""
        card, mark = hotkey_opens(desktop, app, "Ovra Input")
        wait_until(lambda: desktop.active_window() == card, what="the card to take the focus")
        # The card's page reads the settings as it renders (the ask controller opens it with the
        # settings it keeps, which hold a key here).
        wait_until(lambda: any("Config parsed successfully" in line for line in app.lines(start=mark)),
                   what="the input card's page to render")
        app.wait_for_output(r"\[InputApp\] Card entered", start=mark)
        return card, mark

    def open_drawn_card(self, desktop, app):
        """Opens the input card; returns it, the output mark and its look once its page has drawn it.
        Before that, the newly mapped window holds nothing, or a copy of what lay beneath it."""
        beneath = desktop.capture()
        card, mark = self.open_card(desktop, app)
        # Its entry's frames, blended each over the last, stay until the view is renewed once its
        # layout has settled; a loaded machine can put that off past three equal captures.
        app.wait_for_output(r"^Frames renewed: Ovra Input$", stream="stderr", start=mark)
        geometry = desktop.window_geometry(card)
        nothing = Image(geometry.width, geometry.height, bytes(3 * geometry.width * geometry.height))
        return card, mark, settled(desktop, card, unlike=(nothing, cropped(beneath, geometry)))

    def switch_to_light_theme(self, desktop, app):
        """Switches the theme from the settings screen: Tab passes the title bar's two buttons and the
        shortcuts button to the theme toggle. Cards whose page started before read the old theme,
        so one card is opened and closed after it."""
        main = app.wait_for_window("^Ovra$")
        dark = settled(desktop, main)
        desktop.activate(main)
        wait_until(lambda: desktop.active_window() == main, what="the main window to take the focus")
        desktop.key("Tab", "Tab", "Tab", "Tab", "space")
        wait_until(lambda: mean_brightness(desktop.capture(main)) > mean_brightness(dark) + 64,
                   what="the settings screen to turn light")
        card, _ = self.open_card(desktop, app)
        self.close_card(desktop, card)

    def close_card(self, desktop, card):
        desktop.key("Escape")
        desktop.wait_for_window_gone(card)
        time.sleep(HOTKEY_REPEAT_GAP)
