"""The real executable when WebKit's helper processes die under it: the pages' web process (all
windows share one) with the main window hidden or a card shown, and the network process during an
answer. Every window works again afterwards."""

import os
import signal
import sys
import time
import unittest

from ask_settings import PROVIDER_PORT
from harness import App, wait_until, Desktop
from overlay_cards import HOTKEY_REPEAT_GAP, OverlayCase, resident

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402

WEB_PROCESS = "WebKitWebProces"  # the kernel keeps 15 characters of a command's name
NETWORK_PROCESS = "WebKitNetworkPr"
RELOADED = r"^The pages' web process crashed; loading the main window's page again$"
NETWORK_REPLACED = r"^The pages have a new network process; the page calls under way have failed$"


def children_named(pid, name):
    """The child processes of pid whose command is name."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as file:
            for child in file.read().split():
                try:
                    with open(f"/proc/{child}/comm") as comm:
                        if comm.read().strip() == name:
                            found.append(int(child))
                except FileNotFoundError:
                    pass
    return found


def tunables(pid):
    """The glibc tunables a process started with."""
    with open(f"/proc/{pid}/environ", "rb") as file:
        for entry in file.read().split(b"\0"):
            if entry.startswith(b"GLIBC_TUNABLES="):
                return entry.split(b"=", 1)[1].decode()
    return ""


def kill_the_only(app, name):
    """Kills the one helper of the app called name, as a crash would end it."""
    helpers = wait_until(lambda: children_named(app.pid, name), what=f"the {name} process")
    assert len(helpers) == 1, f"{len(helpers)} {name} processes: {helpers}"
    os.kill(helpers[0], signal.SIGKILL)
    return helpers[0]


def painted_share(image, darkest=24):
    """The share of pixels brighter than near black: a dead web view paints none."""
    rgb = image.rgb
    bright = sum(1 for i in range(0, len(rgb), 3) if max(rgb[i:i + 3]) > darkest)
    return bright / (image.width * image.height)


class PageProcessesTest(OverlayCase):
    def hide_main(self, desktop, app):
        main = app.wait_for_window("^Ovra$")
        desktop.request_close(main)
        desktop.wait_for_window_gone(main)

    def kill_web_process_and_wait_for_the_new_page(self, app):
        mark = app.mark()
        kill_the_only(app, WEB_PROCESS)
        app.wait_for_output(RELOADED, stream="stderr", start=mark)
        app.wait_for_output(r"\[AppRoot\] mounted", start=mark)
        return mark

    def test_with_the_main_window_hidden_the_hotkey_and_the_main_window_work_again(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop, resident(desktop, web_process_may_end=True) as app:
            self.wait_until_resident(app)
            self.hide_main(desktop, app)
            self.kill_web_process_and_wait_for_the_new_page(app)

            card, _ = self.open_card(desktop, app)
            self.close_card(desktop, card)
            # A second launch shows the main window, painted by the new web process.
            with App(desktop) as second:
                self.assertEqual(second.exit_code(), 0)
            main = app.wait_for_window("^Ovra$")
            wait_until(lambda: painted_share(desktop.capture(main)) > 0.2, what="the main window to paint")
            pages = children_named(app.pid, WEB_PROCESS)
            self.assertEqual(len(pages), 1)
            # A new web process too gives the large blocks it frees back to the system, as the host does.
            self.assertIn("glibc.malloc.mmap_threshold=1048576", tunables(pages[0]).split(":"))

    def test_a_shown_card_goes_and_the_next_hotkey_opens_a_working_card(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop, resident(desktop, web_process_may_end=True) as app:
            self.wait_until_resident(app)
            self.hide_main(desktop, app)
            card, _ = self.open_card(desktop, app)
            self.kill_web_process_and_wait_for_the_new_page(app)
            desktop.wait_for_window_gone(card)
            time.sleep(HOTKEY_REPEAT_GAP)

            again, mark = self.open_card(desktop, app)
            self.assertNotEqual(again, card)
            self.close_card(desktop, again)
            self.assertNotIn("not loading the pages again", "\n".join(app.lines(start=mark)))

    def test_a_dead_network_process_ends_the_answer_with_an_error_and_the_next_question_is_answered(self):
        with (FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop,
              resident(desktop) as app):
            self.wait_until_resident(app)
            card, mark = self.open_card(desktop, app)
            # Three pieces, then the answer holds its connection open: the popup's log line quotes
            # only an answer's opening words, so the error line must come within them.
            fake.set_scenario("openai", "stall", afterTokens=3, tokens=[f"t{i} " for i in range(200)])
            desktop.type("A long answer please")
            desktop.key("Return")
            app.wait_for_output(r'\[Popup\] Render state: .*t2 ', start=mark)
            killed = kill_the_only(app, NETWORK_PROCESS)
            # The pages hear of their lost calls only once their web process runs with a new network
            # process: a call their error path makes sooner would be stopped by it unanswered.
            app.wait_for_output(NETWORK_REPLACED, stream="stderr", start=mark)
            self.assertTrue([pid for pid in children_named(app.pid, NETWORK_PROCESS) if pid != killed])
            ended = app.wait_for_output(r'\[Popup\] Render state: .*"isStreaming":false', start=mark)
            self.assertIn('"content":"t0 t1 t2 ❌ ', ended)
            fake.set_scenario("openai", "normal")

            popup = app.wait_for_window("^Ovra Response$")
            # Escape goes to the focused window: sent before the popup has it, it would be lost.
            wait_until(lambda: desktop.active_window() == popup, what="the popup to take the focus")
            desktop.key("Escape")
            desktop.wait_for_window_gone(popup)
            time.sleep(HOTKEY_REPEAT_GAP)
            card, mark = self.open_card(desktop, app)
            desktop.type("And now?")
            desktop.key("Return")
            shown = app.wait_for_output(r'\[Popup\] Render state: .*"isStreaming":false', start=mark)
            self.assertIn('"content":"Hello, world!"', shown)


if __name__ == "__main__":
    unittest.main()
