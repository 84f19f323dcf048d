"""Many opens of the input card leave exactly one hidden spare per overlay, no window shown, and
nothing of the closed cards' pages in the web process: their Latin fonts are the shared font
files, mapped once however many cards were drawn (as web fonts, each page kept its own copy)."""

import collections
import os
import subprocess
import unittest

from harness import Desktop, wait_until
from overlay_cards import OVERLAY_TITLES, OverlayCase, resident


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
                self.assertEqual(desktop.find_windows(f"^{title}$"), [], f"a {title} window is shown")


if __name__ == "__main__":
    unittest.main()
