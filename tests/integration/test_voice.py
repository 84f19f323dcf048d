"""Voice questions with the main window shown: asked, transcribed, answered and spoken; Escape
cancels a recording and nothing is sent."""

import os
import sys
import unittest

from ask_settings import PROVIDER_PORT, VOICE_PORT
from harness import App, Desktop
from voice_questions import VoiceCase, wait_for_start, write_voice_config

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402
from fake_voice import FakeVoice  # noqa: E402


class VoiceQuestionTest(VoiceCase):
    def test_a_voice_question_is_transcribed_answered_and_spoken(self):
        self.ask_each_audio_provider(main_shown=True)

    def test_escape_cancels_the_recording_and_nothing_is_sent(self):
        with FakeProviders(PROVIDER_PORT) as chat, FakeVoice(VOICE_PORT) as voice, \
                Desktop(size=(1280, 1024), compositor=True) as desktop:
            write_voice_config(desktop, "elevenlabs")
            with App(desktop) as app:
                wait_for_start(app)
                card, mark = self.start_recording(desktop, app)
                desktop.key("Escape")
                desktop.wait_for_window_gone(card)
                app.wait_for_output(r"\[OvraOverlay\] Listening popup closed \(cancelled\)", start=mark)
                # The microphone is let go, and the next question starts a fresh recording.
                card, mark = self.start_recording(desktop, app)
                desktop.key("Escape")
                desktop.wait_for_window_gone(card)
                app.wait_for_output(r"\[OvraOverlay\] Listening popup closed \(cancelled\)", start=mark)
                self.assertEqual(voice.requests(), [])
                self.assertEqual(chat.requests(), [])
                self.check_no_key_in(app)


if __name__ == "__main__":
    unittest.main()
