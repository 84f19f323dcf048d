"""Stored settings for the tests that ask questions, their first step, and the checks on what they
send and print.
The test build's provider hosts point at 127.0.0.1:18790 and its voice hosts at 127.0.0.1:18791
(tests/fixtures/hosts.test.json)."""

import json
import os

PROVIDER_PORT = 18790
VOICE_PORT = 18791
HOTKEY = "ctrl+alt+k"
KEY = "sk-test-" + "A1b2C3d4E5f6G7h8J9k0"

MODELS = {
    "openai": "openai/gpt-4o-mini",
    "google": "google/gemini-2.5-flash",
    "anthropic": "anthropic/claude-sonnet-4-5",
    "openrouter": "openrouter/openai/gpt-4o-mini",
}


def write_config(desktop, provider, **fields):
    """config.json for `provider` with the Ask hotkey Ctrl+Alt+K; `fields` replace stored values."""
    folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "ovra")
    os.makedirs(folder, exist_ok=True)
    config = {
        "apiKey": KEY, "personality": "default", "hotkey": "Ctrl+Alt+K", "launchOnStartup": False,
        "provider": provider, "model": MODELS[provider], "maxTokens": 1024, "inputMode": "text",
        "questionInput": "text", "screenshotHotkey": "Tab", "audioApiKey": None, "audioProvider": None,
        "transcriptionModel": None, "audioModel": None, **fields,
    }
    with open(os.path.join(folder, "config.json"), "w") as file:
        json.dump(config, file)
    # Start at login stays as the user left it: no first-run default.
    with open(os.path.join(folder, ".autostart_configured"), "w") as file:
        file.write("configured")


def body_of(request):
    """A recorded request's body as text: never its headers, which carry the key."""
    return json.dumps(request.get("body"))


def key_slices(key):
    return {key[i:i + 4] for i in range(len(key) - 3)}


def leaked_slices(text, *keys):
    """The four-character slices of any of the keys found in the text."""
    return sorted(piece for key in keys for piece in key_slices(key) if piece in text)


def wait_until_the_controller_listens(app):
    """Waits until the main page's ask controller has its listeners, the Ask hotkey's among them: the
    host tells the hotkey only to pages listening then, so a press before this line is lost."""
    app.wait_for_output(r"\[OvraOverlay\] (questionInput loaded|Failed to load question input):", timeout=30)


def hotkey_opens(desktop, app, title):
    """Presses the Ask hotkey with the pointer at (300, 300), once the controller listens: the overlay
    titled `title` opens at the pointer + (20, 20). Returns the window and the output mark taken
    before the press."""
    wait_until_the_controller_listens(app)
    mark = app.mark()
    desktop.mouse_move(300, 300)
    desktop.key(HOTKEY)
    window = app.wait_for_window(f"^{title}$")
    geometry = desktop.window_geometry(window)
    if (geometry.x, geometry.y) != (320, 320):
        raise AssertionError(f"{title} opened at ({geometry.x}, {geometry.y}), not beside the pointer")
    return window, mark
