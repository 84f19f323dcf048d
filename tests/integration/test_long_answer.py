"""Long answers with the real executable: the Ask hotkey opens a card while a 20 MB answer streams,
and the popup shows a 2 MB answer, sent at once, to its end. The fake provider speaks OpenAI's real
streaming format.

The popup shows a received answer at about 60 KB of Markdown a second on two loaded cores, a few KB
a step, so that no step holds the shared web process for long; a 20 MB answer takes minutes to be
shown whole: LONG_ANSWER_BYTES=20000000 runs that by hand.
LONG_ANSWER_OUTPUT=DIR keeps the app's output lines with their arrival times in DIR."""

import os
import sys
import unittest

from ask_settings import PROVIDER_PORT, hotkey_opens, write_config
from harness import App, Desktop, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402

# Long paragraphs, now and then a heading, a list or a fenced block, as a long answer is written.
PARAGRAPH = ("The answer goes on with **emphasis**, `inline code` and a [link](https://example.com/more) "
             "in a paragraph long enough to wrap over many lines of the popup. ") * 12


# A part of the answer, as pieces; the fake sends it over and over.
PART = (f"## Part\n\n{PARAGRAPH}\n\n{PARAGRAPH}\n\n- first point\n- second point\n\n"
        f"```python\nprint(1)\n```\n\n{PARAGRAPH}\n\n")
PIECE = 4096
PART_PIECES = [PART[i:i + PIECE] for i in range(0, len(PART), PIECE)]
# The size in bytes of the answer shown to its end, and of the one that streams under the hotkey.
SHOWN_REPEAT = int(os.environ.get("LONG_ANSWER_BYTES", "2000000")) // len(PART) + 1
STREAMED_REPEAT = 20_000_000 // len(PART) + 1
# Pieces of the streamed answer go out this far apart, so that it streams for well over a minute.
PACED_MS = 20
STARTED = r'\[Popup\] Render state: \{"content":"[^"]'


def keep_output(app, name):
    """With LONG_ANSWER_OUTPUT=DIR, the app's output lines with their arrival times go to DIR/NAME.log."""
    folder = os.environ.get("LONG_ANSWER_OUTPUT")
    if not folder:
        return
    arrivals = app.arrivals()
    start = arrivals[0] if arrivals else 0
    with open(os.path.join(folder, f"{name}.log"), "w") as out:
        for at, line in zip(arrivals, app.lines()):
            out.write(f"{at - start:9.3f} {line[:400]}\n")


class LongAnswerTest(unittest.TestCase):
    def ask(self, desktop, app, question):
        card, mark = hotkey_opens(desktop, app, "Ovra Input")
        wait_until(lambda: desktop.active_window() == card, what="the input card focused")
        wait_until(lambda: any("Config parsed successfully" in line for line in app.lines(start=mark)),
                   what="the input card's page to load")
        desktop.type(question)
        desktop.key("Return")
        return mark

    def resident(self, fake, desktop):
        write_config(desktop, "openai")
        app = App(desktop).start()
        app.wait_for_output(r"\[AppRoot\] mounted", timeout=60)
        app.wait_for_output(r"Registering global hotkey")
        return app

    # At this rate the popup, rendering a step a frame, leaves the shared web process free between
    # its frames for the main page to take the hotkey.
    def test_the_hotkey_opens_a_card_while_a_20_mb_answer_streams(self):
        with FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop:
            app = self.resident(fake, desktop)
            try:
                fake.set_scenario("openai", "normal", tokens=PART_PIECES, repeat=STREAMED_REPEAT, delayMs=PACED_MS)
                mark = self.ask(desktop, app, "Tell me everything")
                app.wait_for_output(STARTED, timeout=120, start=mark)
                popup = app.wait_for_window("^Ovra Response$", timeout=60)
                wait_until(lambda: desktop.active_window() == popup, what="the popup focused")
                # The hotkey over a streaming answer closes its popup and opens the card.
                card, _ = hotkey_opens(desktop, app, "Ovra Input")
                wait_until(lambda: desktop.active_window() == card, what="the input card focused")
                answer = fake.wait_for(lambda r: r["provider"] == "openai")
                self.assertLess(len(answer.get("tokenSentAt") or []), STREAMED_REPEAT * len(PART_PIECES),
                                "the answer had ended before the card opened")
            finally:
                app.stop()
                keep_output(app, self._testMethodName)

    # Sent at once: the answer is to end in its own text, not in an error line of the popup.
    def test_the_popup_shows_a_long_answer_to_its_end(self):
        with FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop:
            app = self.resident(fake, desktop)
            try:
                fake.set_scenario("openai", "normal", tokens=PART_PIECES, repeat=SHOWN_REPEAT)
                mark = self.ask(desktop, app, "All of it")
                shown = app.wait_for_output(r"\[Popup\] Answer shown to its end: \d+ characters", timeout=800,
                                            start=mark)
                self.assertEqual(shown.split("end: ", 1)[1], f"{SHOWN_REPEAT * len(PART)} characters")
                self.assertTrue(app.wait_for_window("^Ovra Response$", timeout=30))
            finally:
                app.stop()
                keep_output(app, self._testMethodName)


if __name__ == "__main__":
    unittest.main()
