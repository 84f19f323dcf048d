"""Overlay cards of the real executable: fresh at every open although built ahead of the hotkey and
kept, hidden, from one open to the next, and a transparent popup that keeps no earlier frame."""

import os
import sys
import tempfile
import time
import unittest

from ask_settings import HOTKEY, PROVIDER_PORT
from harness import Desktop, Geometry, Image, read_ppm, wait_until
from overlay_cards import SAME_LOOK, OverlayCase, cropped, differing_share, resident, right_edges, settled

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402


def every_second_pixel(image):
    """The image as the screen probe samples it: every second pixel in each direction."""
    row = 3 * image.width
    rgb = b"".join(image.rgb[2 * y * row + 6 * x:2 * y * row + 6 * x + 3]
                   for y in range(image.height // 2) for x in range(image.width // 2))
    return Image(image.width // 2, image.height // 2, rgb)


class OverlayCardsTest(OverlayCase):
    def test_every_hotkey_opens_a_fresh_card_beside_the_pointer(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop, resident(desktop) as app:
            self.wait_until_resident(app)
            card, mark, fresh = self.open_drawn_card(desktop, app)
            # Typed text and a thumbnail left in the card.
            desktop.type("left behind")
            time.sleep(0.5)  # the card takes one action per 400 ms
            desktop.key("Tab")
            app.wait_for_output(r"Manual screenshot captured\. Count: 1$", start=mark)
            used = settled(desktop, card)
            self.assertGreater(differing_share(fresh, used), 3 * SAME_LOOK, "the card did not change")
            self.close_card(desktop, card)

            _, _, look = self.open_drawn_card(desktop, app)
            self.assertLessEqual(differing_share(fresh, look), SAME_LOOK, "the card kept something of the previous one")

    # A closed card's window is kept for the next open, and a hidden view keeps the last frame its
    # page painted: the next card must not show it, typed question and all, before its own.
    def test_a_kept_card_never_shows_the_question_typed_in_it_before(self):
        for compositor in (False, True):
            with self.subTest(compositor=compositor), Desktop(size=(1280, 1024), compositor=compositor) as desktop, \
                    resident(desktop) as app:
                self.wait_until_resident(app)
                card, _ = self.open_card(desktop, app)
                desktop.type("A PRIVATE QUESTION WWWW MMMM WWWW MMMM WWWW MMMM")
                geometry = desktop.window_geometry(card)
                settled(desktop, card)
                typed = cropped(desktop.capture(), geometry)
                self.close_card(desktop, card)

                desktop.mouse_move(300, 300)
                frames = tempfile.mkdtemp(dir=desktop.tmp)
                area = (geometry.x, geometry.y, geometry.width, geometry.height)
                desktop.run([os.environ["OVRA_SCREEN_PROBE"], "key", HOTKEY, *map(str, area), "1", frames], timeout=60)
                shown = sorted(os.listdir(frames))[1:]  # the first is the background
                self.assertTrue(shown, "the card did not appear")
                closed = every_second_pixel(typed)
                for name in shown:
                    frame = read_ppm(os.path.join(frames, name))
                    self.assertGreater(differing_share(frame, closed), 10 * SAME_LOOK,
                                       f"frame {name} shows the closed card")

    # The light card is 90 % opaque. Frames blended each over the last left the footer it had before
    # its thumbnails showing beside them, and made it opaque wherever it was drawn more than once, so
    # its first rows no longer matched its footer, drawn once where the card grew.
    def test_light_input_card_after_two_screenshots_looks_as_a_fresh_card_does(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop, resident(desktop) as app:
            self.wait_until_resident(app)
            self.switch_to_light_theme(desktop, app)
            card, mark, fresh = self.open_drawn_card(desktop, app)
            look = fresh
            for count in (1, 2):
                time.sleep(0.5)  # the card takes one action per 400 ms
                desktop.key("Tab")
                shot = app.wait_for_output(rf"Manual screenshot captured\. Count: {count}$", start=mark)
                # The frames drawn while the card grows stay until the view is renewed once its
                # layout has settled, which a loaded machine can put off past three equal captures.
                since = mark + app.lines(start=mark).index(shot)
                app.wait_for_output(r"^Frames renewed: Ovra Input$", stream="stderr", start=since)
                look = settled(desktop, card, unlike=(look,))

            def card_rows(image):
                rows = [y for y, edge in enumerate(right_edges(image)) if edge >= 0]
                return rows[0], rows[-1] + 1

            top, fresh_end = card_rows(fresh)
            _, end = card_rows(look)
            self.assertGreater(end, fresh_end, "the card did not grow for its thumbnails")
            footer = 36  # the key hints' row
            bands = {
                "the rows above the thumbnails": (Geometry(0, top, fresh.width, fresh_end - footer - top),) * 2,
                "the footer": (Geometry(0, fresh_end - footer, fresh.width, footer),
                               Geometry(0, end - footer, look.width, footer)),
            }
            for name, (was, now) in bands.items():
                with self.subTest(band=name):
                    # A contrast of 16 tells a translucent card from one drawn over itself.
                    share = differing_share(cropped(fresh, was), cropped(look, now), contrast=16)
                    self.assertLessEqual(share, 3 * SAME_LOOK, f"{name}: not as in a fresh card")

    def answered_popup(self, desktop, app):
        """Asks a question from a new card; returns the popup once its answer is complete."""
        self.wait_until_resident(app)
        _, mark = self.open_card(desktop, app)
        desktop.type("What is on my screen?")
        desktop.key("Return")
        popup = app.wait_for_window("^Ovra Response$", timeout=30)
        app.wait_for_output(r"STREAM COMPLETE EVENT RECEIVED", timeout=30, start=mark)
        return popup

    # Under a compositor, a transparent window that kept its earlier frames would show a trail of
    # larger cards beside the answer.
    def test_popup_after_its_answer_shows_nothing_beside_the_card(self):
        with (FakeProviders(PROVIDER_PORT), Desktop(size=(1280, 1024), compositor=True) as desktop,
              resident(desktop) as app):
            popup = self.answered_popup(desktop, app)
            # The card shrinks to its answer at first display; every row of it ends at one right edge.
            # Earlier, larger frames left behind would stand out to the right of the card.
            edges = right_edges(settled(desktop, popup))
            rows = [y for y, edge in enumerate(edges) if edge >= 0]
            self.assertTrue(rows, "the popup shows no card")
            corner = 24  # rounded corners
            band = edges[rows[0] + corner:rows[-1] - corner]
            self.assertLessEqual(max(band) - min(band), 4, f"the card's rows end at {min(band)} to {max(band)}")

    # The goal strip comes once the answer is complete and takes its height from the text area; a
    # reader at the end kept reading there, yet the last lines fell below the fold. The answer here
    # ends in one wide line after many short ones, so the lowest lines in view tell which is shown.
    def test_popup_after_completion_with_the_goal_strip_shows_the_last_line(self):
        for theme in ("dark", "light"):
            with self.subTest(theme=theme):
                widest, text_width = self.lowest_lines_after_the_goal_strip(theme)
                self.assertGreater(widest, text_width // 2, "the lowest lines in view are not the answer's last ones")

    def lowest_lines_after_the_goal_strip(self, theme):
        """How far the lowest lines in the completed popup's view reach, and the text's width."""
        with (FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop,
              resident(desktop) as app):
            fake.set_scenario("openai", "normal", tokens=[f"Line {n}\n\n" for n in range(1, 41)] + ["end " * 9])
            if theme == "light":
                self.wait_until_resident(app)
                self.switch_to_light_theme(desktop, app)
            mark = app.mark()
            popup = self.answered_popup(desktop, app)
            app.wait_for_output(r"\[Popup\] Session context updated:", start=mark)
            look = settled(desktop, popup)
            edges = right_edges(look)
            rows = [y for y, edge in enumerate(edges) if edge >= 0]
            text_width = max(edges) - 16  # without the scroll bar
            footer = 44  # the key hints' row and its rule

            def ink_end(y):
                """The x of the right-most pixel of the row that stands out from the row's background."""
                row = look.rgb[3 * y * look.width:3 * (y + 1) * look.width]
                background = sorted(row[0:3 * text_width:3])[text_width // 2]
                return max((x for x in range(text_width) if abs(row[3 * x] - background) > 48), default=0)

            return max(ink_end(y) for y in range(rows[-1] - footer - 48, rows[-1] - footer)), text_width

    def popup_collapsed_after_expanding(self, theme):
        """The answered popup's look, and its look after Alt expands it and Alt collapses it again."""
        with (FakeProviders(PROVIDER_PORT), Desktop(size=(1280, 1024), compositor=True) as desktop,
              resident(desktop) as app):
            if theme == "light":
                self.wait_until_resident(app)
                self.switch_to_light_theme(desktop, app)
            popup = self.answered_popup(desktop, app)
            collapsed = settled(desktop, popup)

            def toggled(before):
                """Alt, then the popup's look once it has changed from `before` and settled."""
                desktop.key("alt")

                def changed():
                    look = settled(desktop, popup)
                    return look if differing_share(before, look) > 3 * SAME_LOOK else None

                return wait_until(changed, what="the popup to change its size")

            return collapsed, toggled(toggled(collapsed))

    # A transparent window whose frames were blended each over the last (WebKitGTK 2.50 without its
    # DMA-BUF renderer, as here) kept the expanded card and the frames of its shrink where the
    # collapsed card leaves the window transparent; the light card, 90 % opaque, showed them through.
    def test_popup_collapsed_after_expanding_looks_as_before(self):
        for theme in ("dark", "light"):
            with self.subTest(theme=theme):
                collapsed, again = self.popup_collapsed_after_expanding(theme)
                self.assertLessEqual(differing_share(collapsed, again), 3 * SAME_LOOK,
                                     "the collapsed popup kept frames of its expanded look")


if __name__ == "__main__":
    unittest.main()
