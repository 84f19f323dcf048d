"""Many opens of the input card leave exactly one hidden spare per overlay, no window mapped, and
nothing of the closed cards' pages in the web process: their Latin fonts are the shared font
files, mapped once however many cards were drawn (as web fonts, each page kept its own copy).
Where a compositor draws the screen, the input card's spare waits mapped, and nothing of it can be
seen, clicked or focused until the hotkey brings it beside the pointer."""

import collections
import os
import subprocess
import sys
import time
import unittest

from harness import Desktop, Geometry, wait_until
from overlay_cards import OVERLAY_TITLES, OverlayCase, cropped, resident

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from bench_app import cpu_seconds, descendants  # noqa: E402

# A quiet app with its spare mapped uses at most this share of one core (0.2-2 % here, as without
# the spare mapped); a page that kept drawing frames would use several times more.
IDLE_CORE_SHARE = 0.05
IDLE_SECONDS = 5
IDLE_SPELLS = 3


def web_processes(app):
    table = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True, text=True).stdout
    rows = [row.split(None, 2) for row in table.strip().splitlines()]
    children = collections.defaultdict(list)
    for pid, ppid, name in rows:
        children[int(ppid)].append((int(pid), name))
    found, stack = [], [app.pid]
    while stack:
        for pid, name in children[stack.pop()]:
            stack.append(pid)
            if name.startswith("WebKitWebProces"):
                found.append(pid)
    return found


def shared_font_mappings(desktop, app):
    """How often each file of the shared fonts folder is mapped into the web processes: once while a
    page draws with it, however many pages do."""
    folder = os.path.join(desktop.env["XDG_DATA_HOME"], "")
    counts = collections.Counter()
    for pid in web_processes(app):
        with open(f"/proc/{pid}/maps") as maps:
            for line in maps:
                path = line.split(None, 5)[-1].strip()
                if path.startswith(folder) and "/fonts/" in path and path.endswith(".woff2"):
                    counts[(pid, os.path.basename(path))] += 1
    return counts


class OverlaySparesTest(OverlayCase):
    def test_fifty_opens_leave_one_hidden_spare_per_overlay_no_window_and_one_copy_of_the_fonts(self):
        with Desktop(size=(1280, 1024)) as desktop, resident(desktop) as app:
            self.wait_until_resident(app)

            def fonts_of_an_open_card():
                card, _ = self.open_card(desktop, app)
                fonts = shared_font_mappings(desktop, app)
                self.close_card(desktop, card)
                return fonts

            first = fonts_of_an_open_card()
            self.assertTrue(first, "the card draws no shared font file")
            for _ in range(48):
                card, _ = self.open_card(desktop, app)
                self.close_card(desktop, card)
            self.assertEqual(fonts_of_an_open_card(), first, "the fiftieth card has fonts of its own")
            for title in OVERLAY_TITLES:
                wait_until(lambda: len(desktop.find_windows(f"^{title}$", visible=False)) == 1, what=f"one {title} window")
                # Without a compositor a mapped spare would show: none is mapped, even out of sight.
                mapped = [w for w in desktop.find_windows(f"^{title}$", visible=False) if desktop.is_mapped(w)]
                self.assertEqual(mapped, [], f"a {title} window is mapped")

    def test_with_a_compositor_the_input_spare_waits_mapped_out_of_sight_idle_until_the_hotkey_shows_it(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop, resident(desktop) as app:
            self.wait_until_resident(app)
            main = app.wait_for_window("^Ovra$")
            desktop.activate(main)
            desktop.key("alt+F4")
            desktop.wait_for_window_gone(main)

            spare = self.waiting_spare(desktop)
            for _ in range(2):  # the spare of the start, and the one built once a card had gone
                card, _ = self.open_card(desktop, app)
                self.assertEqual(card, spare, "the waiting spare is not the card shown")
                self.close_card(desktop, card)
                spare = self.waiting_spare(desktop)

            # Idle, as after start, in one of a few spells at least: what is left of the last card's
            # work may still run in the first. A page drawing frames while it waits would be busy in
            # every spell.
            shares = []
            for _ in range(IDLE_SPELLS):
                before, started = cpu_seconds([app.pid, *descendants(app.pid)]), time.monotonic()
                time.sleep(IDLE_SECONDS)
                used = cpu_seconds([app.pid, *descendants(app.pid)]) - before
                shares.append(used / (time.monotonic() - started))
            self.assertLessEqual(min(shares), IDLE_CORE_SHARE,
                                 f"the app is busy while its spare waits mapped: {shares} of a core")

    def test_a_waiting_input_spare_is_unmapped_when_the_compositor_stops_and_still_opens_as_the_card(self):
        with Desktop(size=(1280, 1024)) as desktop:
            compositor = desktop.spawn(["xcompmgr"], log="xcompmgr")
            desktop.wait_for_selection("_NET_WM_CM_S0", "the compositor")
            with resident(desktop) as app:
                self.wait_until_resident(app)
                spare = self.waiting_spare(desktop)
                compositor.terminate()
                compositor.wait(timeout=30)
                wait_until(lambda: not desktop.is_mapped(spare), what="the input spare to be unmapped")
                card, _ = self.open_card(desktop, app)
                self.assertEqual(card, spare, "the spare is not the card shown")

    def waiting_spare(self, desktop):
        """The input card's spare once it is mapped, after checking that nobody can see, click or
        focus it: beyond the screen but for a corner that shows the desktop beneath, never listed in
        a taskbar or pager, asking for no input, not the active window."""
        # Mapped where the window manager first places it, it is moved beyond the screen at once.
        found = wait_until(lambda: [w for w in desktop.find_windows("^Ovra Input$", visible=False)
                                    if desktop.is_mapped(w) and not desktop.is_visible(w)],
                           what="the input spare to be mapped out of sight")
        self.assertEqual(len(found), 1, "more than one input spare is mapped")
        spare = found[0]
        state = desktop.window_property(spare, "_NET_WM_STATE") or ""
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertIn("_NET_WM_STATE_SKIP_PAGER", state)
        self.assertIn("accepts input or input focus: False", desktop.window_property(spare, "WM_HINTS") or "")
        self.assertNotEqual(desktop.active_window(), spare, "the input spare took the focus")

        screen = desktop.capture()
        g = desktop.window_geometry(spare)
        left, top = max(0, g.x), max(0, g.y)
        right, bottom = min(screen.width, g.x + g.width), min(screen.height, g.y + g.height)
        if right > left and bottom > top:
            corner = cropped(screen, Geometry(left, top, right - left, bottom - top))
            desktop_colour = screen.rgb[-3:]  # the screen's last pixel: nothing stands there
            self.assertEqual(corner.rgb, desktop_colour * (corner.width * corner.height),
                             "the input spare's corner on the screen shows something")
        return spare


if __name__ == "__main__":
    unittest.main()
