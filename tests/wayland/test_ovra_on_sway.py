"""Ovra under Xwayland in a headless sway session with the real xdg-desktop-portal: the Ask hotkey
bound through the GlobalShortcuts portal opens the card, which takes typed keys; the question's
screenshot comes from the Screenshot portal and shows the focused Wayland window; with the pointer
over a Wayland window, where Xwayland cannot know where it is, the card opens centred. Without
GlobalShortcuts (as on wlroots desktops) the registration names the reason, the X11 grab still
answers over X11 windows, and a launch with --ask presses the hotkey."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))

from ask_settings import KEY, leaked_slices, wait_until_the_controller_listens, write_config  # noqa: E402
from session import App, Session, load_image  # noqa: E402

COLOUR = (0xE0, 0x40, 0x30)
SIZE = (1280, 720)
CARD = (340, 280)
ASK_ID = "Ctrl+Alt+K"  # the stored hotkey names its binding


def close_to(pixel, colour, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def wait_for_card_page(app, mark):
    # The card's page says so once it has rendered and entered; its keys work from then on.
    app.wait_for_output(r"\[InputApp\] Card entered", start=mark)


class OvraOnSwayTest(unittest.TestCase):
    def test_portal_hotkey_opens_a_centred_card_that_takes_keys_and_the_screenshot_shows_the_wayland_window(self):
        with Session(size=SIZE) as session:
            colour_window = session.start_colour_window(COLOUR)
            node = session.wait_for_node(app_id="ovra-colour", focused=True)
            area = Session.node_geometry(node)
            write_config(session, "openai")
            # The desktop chooses the trigger in the end (KDE lets the user choose it).
            session.shortcuts.assign_trigger(ASK_ID, "Meta+O")
            with App(session) as app:
                app.wait_for_output(r"CONSOLE .*\[AppRoot\] mounted")
                # The binding the desktop was asked for, in the portal's shortcut syntax.
                bound = session.shortcuts.wait_for_shortcut(ASK_ID)
                self.assertEqual(bound["preferred_trigger"], "CTRL+ALT+k")
                app.wait_for_output(r"^Global shortcut Ctrl\+Alt\+K bound by the desktop as Meta\+O$")
                self.assertNotIn("Failed to register global hotkeys", "\n".join(app.lines()))

                session.focus(node)
                session.wait_for_node(app_id="ovra-colour", focused=True)
                wait_until_the_controller_listens(app)
                mark = app.mark()
                self.assertEqual(session.shortcuts.activate(ASK_ID, "ovra-test-token"), 1)
                app.wait_for_output(r"=== ASK HOTKEY ===", start=mark)
                card = app.wait_for_window("^Ovra Input$")
                card_node = session.wait_for_node(x11_window=card, focused=True)
                # Centred on the output, not at the place Xwayland last saw the pointer.
                placed = Session.node_geometry(card_node)
                expected = ((SIZE[0] - CARD[0]) // 2, (SIZE[1] - CARD[1]) // 2)
                self.assertLessEqual(abs(placed.x - expected[0]), 3, placed)
                self.assertLessEqual(abs(placed.y - expected[1]), 3, placed)

                wait_for_card_page(app, mark)
                session.type("hello")
                session.key("Return")
                app.wait_for_output(r"\[InputApp\] Submitting text: hello", start=mark)
                # The final screenshot was taken: the question goes on to the provider.
                app.wait_for_output(r"Starting AI stream", start=mark)
                # Not a limit: the figure of what the portal's picture costs, for the record.
                spent = app.arrival(r"Starting AI stream", start=mark) - app.arrival(r"Loading spinner shown", start=mark)
                print(f"screenshot through the portal, spinner shown to picture read: {spent * 1000:.0f} ms",
                      file=sys.stderr)
                picture = load_image(os.path.join(session.env["XDG_DATA_HOME"], "com.velmora.ovra-app",
                                                  "screenshots", "monitor-0.png"))
                self.assertEqual((picture.width, picture.height), SIZE)
                # A corner of the colour window, away from the centred spinner.
                corner = (area.x + 40, area.y + 40)
                self.assertTrue(close_to(picture.pixel(*corner), COLOUR), picture.pixel(*corner))
                self.assertEqual(leaked_slices("\n".join(app.lines()), KEY), [])
            colour_window.stop()


    def test_without_global_shortcuts_the_grab_serves_x11_windows_and_an_ask_launch_presses_the_hotkey(self):
        with Session(size=SIZE, global_shortcuts=False) as session:
            write_config(session, "openai")
            with App(session) as app:
                main = app.wait_for_window("^Ovra$")
                app.wait_for_output(r"CONSOLE .*\[AppRoot\] mounted")
                refused = app.wait_for_output(r"^Failed to register global hotkeys: ", stream="stderr")
                self.assertIn("portal has no global shortcuts (org.freedesktop.portal.GlobalShortcuts)", refused)

                session.focus(session.wait_for_node(x11_window=main))
                session.wait_for_node(x11_window=main, focused=True)
                wait_until_the_controller_listens(app)
                mark = app.mark()
                session.key("ctrl+alt+k")
                app.wait_for_output(r"=== ASK HOTKEY ===", start=mark)
                card = app.wait_for_window("^Ovra Input$")
                session.wait_for_node(x11_window=card, focused=True)
                wait_for_card_page(app, mark)
                session.key("Escape")
                session.wait_for_window_gone(card)

                mark = app.mark()
                with App(session, args=("--ask",)) as second:
                    self.assertEqual(second.exit_code(), 0)
                app.wait_for_output(r"=== ASK HOTKEY ===", start=mark)
                card = app.wait_for_window("^Ovra Input$")
                session.wait_for_node(x11_window=card, focused=True)


if __name__ == "__main__":
    unittest.main()
