"""Voice questions with the real executable: the Ask hotkey starts a recording from WebKit's mock
microphone (the test build turns the mock capture devices on), the listening card shows, the
hotkey again sends the recording to the fake transcription service, the transcript is answered in
the popup, and the answer is spoken through the fake speech service into a null audio device.
Shared by the scripts that ask with the main window shown and hidden."""

import os
import sys
import time
import unittest

from ask_settings import HOTKEY, KEY, PROVIDER_PORT, VOICE_PORT, body_of, hotkey_opens, leaked_slices, write_config
from harness import App, Desktop, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
from fake_providers import FakeProviders  # noqa: E402
from fake_voice import FakeVoice  # noqa: E402

AUDIO_KEY = "xi-test-" + "Q9w8E7r6T5y4U3i2O1p0"
TRANSCRIPT = "What is on my screen?"
# The transcription and speech models of each audio provider; Groq only transcribes.
AUDIO = {
    "openai": ("openai/whisper-1", "openai/tts-1"),
    "elevenlabs": ("elevenlabs/scribe_v1", "elevenlabs/eleven_turbo_v2_5"),
    "groq": ("groq/whisper-large-v3-turbo", None),
}
# Playback goes to ALSA's null device: the machine may have no sound card.
NULL_AUDIO = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"


def write_voice_config(desktop, audio_provider):
    transcription, speech = AUDIO[audio_provider]
    write_config(desktop, "openai", inputMode="audio", questionInput="audio", audioApiKey=AUDIO_KEY,
                 audioProvider=audio_provider, transcriptionModel=transcription, audioModel=speech)
    with open(os.path.join(desktop.env["HOME"], ".asoundrc"), "w") as file:
        file.write(NULL_AUDIO)


def recorded_container(head):
    """The media type and file name endings of a recording, from its first bytes (hex): WebKit
    records MP4 or WebM depending on its release and the GStreamer elements at hand."""
    if head[8:16] == "66747970":  # an MP4 file starts with its ftyp box
        return "audio/mp4", (".mp4", ".m4a")
    if head.startswith("1a45dfa3"):  # WebM is EBML
        return "audio/webm", (".webm",)
    raise AssertionError(f"the recording is neither MP4 nor WebM: it starts with {head}")


def sent_audio_key(request):
    """Whether the request carried the audio key where its provider reads it."""
    if request["provider"] == "elevenlabs":
        return request["xiApiKey"] == AUDIO_KEY
    return request["authorization"] == "Bearer " + AUDIO_KEY


def wait_for_start(app):
    app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
    app.wait_for_output(r"Registering global hotkey \(Ask: Ctrl\+Alt\+K\)")


def close_main_window(desktop, app):
    """Closes the settings to the tray as a user does, through the window manager's close."""
    window = app.wait_for_window("^Ovra$", timeout=30)
    desktop.request_close(window)
    wait_until(lambda: not desktop.is_visible(window), what="main window hidden")


class VoiceCase(unittest.TestCase):
    def start_recording(self, desktop, app):
        """Ask hotkey: the listening card and a running recording; returns the card and the mark."""
        card, mark = hotkey_opens(desktop, app, "Ovra Listening")
        app.wait_for_output(r"\[OvraOverlay\] Audio recording started from hotkey", start=mark)
        return card, mark

    def check_no_key_in(self, app):
        self.assertEqual(leaked_slices("\n".join(app.lines()), KEY, AUDIO_KEY), [],
                         "a slice of an API key reached the output")

    def ask_each_audio_provider(self, main_shown):
        """A voice question per audio provider, transcribed, answered and spoken, with the main
        window left shown or closed to the tray first."""
        for audio_provider, (transcription, speech) in AUDIO.items():
            with self.subTest(audio_provider=audio_provider), FakeVoice(VOICE_PORT) as voice, \
                    FakeProviders(PROVIDER_PORT, voice_url=voice.url) as chat, Desktop(size=(1280, 1024), compositor=True) as desktop:
                write_voice_config(desktop, audio_provider)
                with App(desktop) as app:
                    wait_for_start(app)
                    if not main_shown:
                        close_main_window(desktop, app)
                    card, mark = self.start_recording(desktop, app)
                    # A second or two of the mock microphone's tone; the press also ends the repeat window.
                    time.sleep(1.5)
                    desktop.key(HOTKEY)
                    desktop.wait_for_window_gone(card)

                    heard = voice.wait_for(lambda r: r["kind"] == "transcription", timeout=30)
                    self.assertEqual(heard["provider"], audio_provider)
                    recording = heard["fields"]["file"]
                    self.assertGreater(recording["size"], 0)
                    # The file is named and typed by the container WebKit recorded, whichever it chose.
                    media_type, extensions = recorded_container(recording["head"])
                    self.assertEqual(recording["contentType"], media_type)
                    self.assertTrue(recording["filename"].endswith(extensions), recording["filename"])
                    self.assertEqual(heard["fields"].get("model", heard["fields"].get("model_id")),
                                     transcription.split("/", 1)[1])
                    # Compared, never shown: a failure message must not carry the key.
                    self.assertTrue(sent_audio_key(heard), "the transcription did not carry the audio key")

                    app.wait_for_window("^Ovra Response$", timeout=30)
                    app.wait_for_output(r"STREAM COMPLETE EVENT RECEIVED", timeout=30, start=mark)
                    asked = chat.wait_for(lambda r: TRANSCRIPT in body_of(r))
                    self.assertEqual(asked["provider"], "openai")

                    if speech is None:
                        app.wait_for_output(r"\[useAIStream\] Skipping TTS", start=mark)
                    else:
                        spoken = voice.wait_for(lambda r: r["kind"] == "speech", timeout=30)
                        self.assertEqual(spoken["provider"], audio_provider)
                        self.assertIn("Hello", spoken["fields"].get("input", spoken["fields"].get("text", "")))
                        self.assertTrue(sent_audio_key(spoken), "the speech request did not carry the audio key")
                        app.wait_for_output(r"\[useAIStream\] TTS playback started", timeout=30, start=mark)
                    self.check_no_key_in(app)
