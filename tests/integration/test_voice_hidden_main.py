"""Voice questions while the main window sits in the tray, the usual state: the recording runs in
the hidden main page. And a machine without a microphone: the listening card and the wizard say so."""

import unittest

from harness import App, Desktop
from ask_settings import hotkey_opens
from voice_questions import VoiceCase, close_main_window, wait_for_start, write_voice_config

# WebKit's mock devices off; there is no other microphone under Xvfb.
NO_MICROPHONE = {"OVRA_TEST_NO_MOCK_CAPTURE": "1"}


class HiddenMainVoiceTest(VoiceCase):
    def test_a_voice_question_is_transcribed_answered_and_spoken(self):
        self.ask_each_audio_provider(main_shown=False)


class NoMicrophoneTest(VoiceCase):
    def test_the_listening_card_says_that_nothing_records_and_stays_open(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop:
            write_voice_config(desktop, "openai")
            with App(desktop, env=NO_MICROPHONE) as app:
                wait_for_start(app)
                close_main_window(desktop, app)
                card, mark = hotkey_opens(desktop, app, "Ovra Listening")
                app.wait_for_output(r"\[OvraOverlay\] Recording failed: No microphone found$", start=mark)
                # Told to the card in its own window, which shows it and stays open.
                app.wait_for_output(r"\[ListeningApp\] Recording failed: No microphone found$", start=mark)
                self.assertTrue(desktop.is_visible(card))
                self.assertFalse(any("Audio recording started" in line for line in app.lines(start=mark)))
                desktop.key("Escape")
                desktop.wait_for_window_gone(card)
                self.check_no_key_in(app)

    def test_the_wizard_tells_a_missing_microphone_from_a_refused_one(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop:
            with App(desktop, env=NO_MICROPHONE) as app:
                app.wait_for_output(r"CONSOLE LOG \[Onboarding\] showing step 1$", timeout=30)
                desktop.key("Return")  # "Grant Permissions" has the focus
                app.wait_for_output(r"\[Onboarding\] microphone: No microphone found: voice questions need one$")


if __name__ == "__main__":
    unittest.main()
