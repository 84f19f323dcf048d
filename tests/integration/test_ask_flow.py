"""The main road with the real executable: Ask hotkey, typed question, streamed answer in the
popup, reply and new session, against fake providers that speak the real wire formats."""

import json
import os
import sys
import time
import unittest

from ask_settings import KEY, MODELS, PROVIDER_PORT, body_of, hotkey_opens, leaked_slices, write_config
from harness import App, Desktop, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402

FAKE_NAME = {"openai": "openai", "google": "gemini", "anthropic": "anthropic", "openrouter": "openrouter"}


class AskFlowTest(unittest.TestCase):
    def ask(self, desktop, app, question, screenshots=0):
        card, mark = hotkey_opens(desktop, app, "Ovra Input")
        wait_until(lambda: desktop.active_window() == card)
        self.wait_for_card_page(app, mark)
        for count in range(1, screenshots + 1):
            # The card takes one action per 400 ms; a faster key is dropped on purpose.
            time.sleep(0.5)
            desktop.key("Tab")
            app.wait_for_output(rf"Manual screenshot captured\. Count: {count}$", start=mark)
        if screenshots:
            time.sleep(0.5)
        desktop.type(question)
        desktop.key("Return")
        return mark

    @staticmethod
    def wait_for_card_page(app, mark):
        # The card's page has rendered once it has read the settings (the controller opens it with
        # the settings it keeps, which hold a key here), and takes keys once it says it has entered:
        # typed before that, on a loaded machine, the question can miss the text area.
        wait_until(lambda: any("Config parsed successfully" in line for line in app.lines(start=mark)),
                   what="the input card's page to load")
        app.wait_for_output(r"\[InputApp\] Card entered", start=mark)

    def follow_up(self, desktop, app, fake, popup, key, question):
        """Presses a popup key that reopens the input card, asks again and returns the request."""
        wait_until(lambda: desktop.active_window() == popup)
        mark = app.mark()
        desktop.key(key)
        card = app.wait_for_window("^Ovra Input$")
        wait_until(lambda: desktop.active_window() == card)
        self.wait_for_card_page(app, mark)
        desktop.type(question)
        desktop.key("Return")
        app.wait_for_output(r"STREAM COMPLETE EVENT RECEIVED", timeout=30, start=mark)
        return fake.wait_for(lambda r: question in body_of(r))

    def check_no_key_in(self, app):
        self.assertEqual(leaked_slices("\n".join(app.lines()), KEY), [], "a slice of the API key reached the output")

    def run_question_for(self, provider):
        with FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop:
            write_config(desktop, provider)
            with App(desktop) as app:
                app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
                app.wait_for_output(r"Registering global hotkey \(Ask: Ctrl\+Alt\+K\)")
                mark = self.ask(desktop, app, "What is on my screen?")
                popup = app.wait_for_window("^Ovra Response$", timeout=30)
                app.wait_for_output(r"\[Popup\] ===== STREAM COMPLETE EVENT RECEIVED =====", timeout=30, start=mark)
                # The popup shows the fake's tokens in order, and the end of the stream with them.
                shown = app.wait_for_output(r'\[Popup\] Render state: .*"isStreaming":false', timeout=30, start=mark)
                self.assertEqual(json.loads(shown.split("Render state: ", 1)[1]),
                                 {"content": "Hello, world!", "isStreaming": False})
                if os.environ.get("OVRA_SCREENSHOTS"):
                    desktop.screenshot(os.path.join(os.environ["OVRA_SCREENSHOTS"], f"popup-{provider}.png"))
                request = fake.wait_for(lambda r: r["provider"] == FAKE_NAME[provider])
                self.assertIn("What is on my screen?", body_of(request))
                # The first monitor's screenshot went with the question.
                self.assertTrue(os.path.exists(os.path.join(
                    desktop.env["XDG_DATA_HOME"], "com.velmora.ovra-app", "screenshots", "monitor-0.png")))
                self.assertIsNotNone(popup)
                self.check_no_key_in(app)
                return desktop, app, fake

    def test_typed_question_is_answered_in_the_popup_for_each_provider(self):
        for provider in MODELS:
            with self.subTest(provider=provider):
                self.run_question_for(provider)

    def test_two_manual_screenshots_go_with_the_final_one(self):
        with FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop:
            write_config(desktop, "openai")
            with App(desktop) as app:
                app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
                app.wait_for_output(r"Registering global hotkey")
                mark = self.ask(desktop, app, "Compare these", screenshots=2)
                app.wait_for_output(r"STREAM COMPLETE EVENT RECEIVED", timeout=30, start=mark)
                request = fake.wait_for(lambda r: "Compare these" in body_of(r))
                # Two held screenshots and the one taken at submit, as PNG data.
                self.assertEqual(body_of(request).count("iVBORw0KGgo"), 3)

    def test_reply_keeps_history_and_new_session_starts_over(self):
        with FakeProviders(PROVIDER_PORT) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop:
            write_config(desktop, "openai")
            with App(desktop) as app:
                app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
                app.wait_for_output(r"Registering global hotkey")
                mark = self.ask(desktop, app, "First question")
                popup = app.wait_for_window("^Ovra Response$", timeout=30)
                app.wait_for_output(r"STREAM COMPLETE EVENT RECEIVED", timeout=30, start=mark)
                # R replies: the input card comes back and the next request carries the history.
                second = self.follow_up(desktop, app, fake, popup, "r", "Second question")
                self.assertIn("First question", body_of(second))
                # Shift+N starts a new session: the next question goes without the history.
                popup = app.wait_for_window("^Ovra Response$", timeout=30)
                third = self.follow_up(desktop, app, fake, popup, "shift+n", "Third question")
                self.assertNotIn("First question", body_of(third))
                self.check_no_key_in(app)


if __name__ == "__main__":
    unittest.main()
