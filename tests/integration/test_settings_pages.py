"""The main window's pages in the real executable: first-run wizard, its save, the settings screen."""

import json
import os
import time
import unittest

from ask_settings import leaked_slices
from harness import App, Desktop

# Nothing is painted under Xvfb through the web view's DMA-BUF renderer.
WEB_VIEW_ENV = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
TEST_KEY = "sk-wizard-7f3c9e1a"
AUDIO_KEY = "xq-" + "9Qz7Wv3Lp5Rt"
OLD_KEY = "sk-old-" + "4Hn8Tq2Vx6Zb"
SHOTS = os.environ.get("OVRA_SCREENSHOT_DIR")


class SettingsPagesTest(unittest.TestCase):
    def shot(self, desktop, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            # Pictures are for looking at: let the step's entrance animation finish first.
            time.sleep(1.0)
            desktop.screenshot(os.path.join(SHOTS, name + ".png"))

    def step(self, app, desktop, number):
        app.wait_for_output(rf"CONSOLE LOG \[Onboarding\] showing step {number}$")
        self.shot(desktop, f"wizard-step-{number}")

    def walk_the_wizard(self, app, desktop):
        """Goes through the four steps from the keyboard and presses "Launch Ovra"; returns the
        permission line."""
        self.step(app, desktop, 1)

        # Step 1: "Grant Permissions" has the focus; Continue takes it once both were asked.
        desktop.key("Return")
        asked = app.wait_for_output(r"\[Onboarding\] permissions asked; microphone granted: (true|false)$")
        self.shot(desktop, "wizard-step-1-asked")
        desktop.key("Return")

        # Step 2: the key field has the focus; the personality list follows it.
        self.step(app, desktop, 2)
        desktop.type(TEST_KEY)
        desktop.key("Tab", "Down", "shift+Tab", "Return")

        # Step 3: Continue has the focus; the recorder sits before it.
        self.step(app, desktop, 3)
        desktop.key("shift+Tab", "Return")
        app.wait_for_output(r"\[HotkeyRecorder\] listening$")
        desktop.key("ctrl+shift+k")
        app.wait_for_output(r"\[HotkeyRecorder\] recorded Ctrl\+Shift\+K$")
        desktop.key("Return")

        self.step(app, desktop, 4)
        desktop.key("Return")
        return asked

    def test_first_run_wizard_saves_and_the_next_start_shows_settings(self):
        with Desktop(size=(1280, 1080), compositor=True) as desktop:
            config_path = os.path.join(desktop.env["XDG_CONFIG_HOME"], "ovra", "config.json")
            with App(desktop, env=WEB_VIEW_ENV) as app:
                window = app.wait_for_window("^Ovra$")
                app.wait_for_output(r"CONSOLE LOG \[AppRoot\] mounted, showing onboarding$")
                desktop.activate(window)
                asked = self.walk_the_wizard(app, desktop)
                app.wait_for_output(r"CONSOLE LOG Config saved successfully$")
                app.wait_for_output(r"CONSOLE LOG \[AppRoot\] showing settings$")
                self.shot(desktop, "settings-after-wizard")
                output = "\n".join(app.lines())

            self.assertEqual(leaked_slices(output, TEST_KEY), [])
            self.assertIn("Audio API Key length: 0", output)
            with open(config_path, encoding="utf-8") as file:
                saved = json.load(file)
            self.assertEqual(saved["apiKey"], TEST_KEY)
            self.assertEqual(saved["hotkey"], "Ctrl+Shift+K")
            self.assertEqual(saved["personality"], "professor")
            self.assertEqual(saved["provider"], "google")
            self.assertTrue(saved["model"].startswith("google/"), saved["model"])
            self.assertEqual(
                {k: saved[k] for k in ("maxTokens", "inputMode", "questionInput", "screenshotHotkey",
                                       "audioApiKey", "audioProvider", "transcriptionModel", "audioModel")},
                {"maxTokens": 1024, "inputMode": "text", "questionInput": "text", "screenshotHotkey": "Tab",
                 "audioApiKey": "", "audioProvider": "openai", "transcriptionModel": "openai/whisper-1",
                 "audioModel": "openai/tts-1"})
            self.assertIn(asked.rsplit(" ", 1)[1], ("true", "false"))

            with App(desktop, env=WEB_VIEW_ENV) as again:
                again.wait_for_window("^Ovra$")
                again.wait_for_output(r"CONSOLE LOG Config applied, showing settings$")
                again.wait_for_output(r"CONSOLE LOG \[AppRoot\] mounted, showing settings$")
                self.shot(desktop, "settings-after-restart")
                self.assertNotIn(TEST_KEY, "\n".join(again.lines()))

    def test_a_settings_file_that_cannot_be_loaded_is_named_in_the_wizard_and_kept(self):
        broken = json.dumps({"apiKey": OLD_KEY, "personality": "minimalist", "hotkey": "Ctrl+Alt+O"})[:-8]
        with Desktop(size=(1280, 1080), compositor=True) as desktop:
            folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "ovra")
            os.makedirs(folder)
            config_path = os.path.join(folder, "config.json")
            with open(config_path, "w", encoding="utf-8") as file:
                file.write(broken)
            kept = config_path + ".unreadable"
            with App(desktop, env=WEB_VIEW_ENV) as app:
                window = app.wait_for_window("^Ovra$")
                app.wait_for_output(r"CONSOLE LOG \[AppRoot\] mounted, showing onboarding$")
                notice = app.wait_for_output(r"CONSOLE LOG \[Onboarding\] notice: ")
                self.assertTrue(notice.endswith(
                    "[Onboarding] notice: The settings file could not be read (EOF while parsing a string at line 1"
                    f" column {len(broken)}); finishing setup keeps the old one as {kept}."), notice)
                self.shot(desktop, "wizard-unreadable-settings")
                self.assertFalse(os.path.exists(kept))
                desktop.activate(window)
                self.walk_the_wizard(app, desktop)
                app.wait_for_output(r"CONSOLE LOG \[AppRoot\] showing settings$")
                output = "\n".join(app.lines())

            self.assertEqual(leaked_slices(output, TEST_KEY, OLD_KEY), [])
            with open(kept, encoding="utf-8") as file:
                self.assertTrue(file.read() == broken)  # not printed: it holds a key
            self.assertEqual(os.stat(kept).st_mode & 0o777, 0o600)
            with open(config_path, encoding="utf-8") as file:
                self.assertEqual(json.load(file)["apiKey"], TEST_KEY)

    def test_stored_settings_open_the_settings_screen(self):
        stored = {
            "apiKey": TEST_KEY, "personality": "minimalist", "hotkey": "Ctrl+Alt+O",
            "launchOnStartup": False, "provider": "anthropic", "model": "anthropic/claude-opus-4-5",
            "maxTokens": 1024, "inputMode": "audio", "questionInput": "text", "screenshotHotkey": "F2",
            "audioApiKey": AUDIO_KEY, "audioProvider": "elevenlabs",
            "transcriptionModel": "elevenlabs/scribe_v1", "audioModel": "elevenlabs/eleven_flash_v2_5",
        }
        with Desktop(size=(1280, 1080), compositor=True) as desktop:
            folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "ovra")
            os.makedirs(folder)
            with open(os.path.join(folder, "config.json"), "w", encoding="utf-8") as file:
                json.dump(stored, file)
            with App(desktop, env=WEB_VIEW_ENV) as app:
                app.wait_for_window("^Ovra$")
                loaded = app.wait_for_output(r"CONSOLE LOG Config loaded: ")
                app.wait_for_output(r"CONSOLE LOG \[AppRoot\] mounted, showing settings$")
                self.shot(desktop, "settings-stored")
                # The host makes the two modes agree when it reads the file, so the screen shows Voice.
                record = json.loads(loaded.split("Config loaded: ", 1)[1])
                self.assertEqual(record["questionInput"], "audio")
                self.assertEqual((record["provider"], record["hotkey"]), ("anthropic", "Ctrl+Alt+O"))
                self.assertNotIn("apiKey", record)
                self.assertNotIn("audioApiKey", record)
                output = "\n".join(app.lines())
                self.assertEqual(leaked_slices(output, TEST_KEY, AUDIO_KEY), [])


if __name__ == "__main__":
    unittest.main()
