"""The real executable as a desktop resident: start at login on a first run, the Ask hotkey from
the settings, a hotkey taken by another client, closing to the tray and back by a left click."""

import ctypes
import ctypes.util
import json
import os
import unittest

from harness import App, Desktop, wait_until

IDENTIFIER = os.environ.get("OVRA_IDENTIFIER", "com.velmora.ovra-app")


class ForeignGrab:
    """Another X client holding a passive grab of one key combination on the root window."""

    CONTROL, MOD1 = 1 << 2, 1 << 3

    def __init__(self, display, key, modifiers):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_int, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.connection = x.XOpenDisplay(display.encode())
        keycode = x.XKeysymToKeycode(self.connection, x.XStringToKeysym(key.encode()))
        x.XGrabKey(self.connection, keycode, modifiers, x.XDefaultRootWindow(self.connection), 0, 1, 1)
        x.XSync(self.connection, 0)

    def close(self):
        self.x.XCloseDisplay(self.connection)


def write_settings(desktop, hotkey):
    folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "ovra")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump({"apiKey": "", "personality": "", "hotkey": hotkey, "launchOnStartup": False}, f)


class ResidentTest(unittest.TestCase):
    def test_first_start_turns_on_start_at_login_and_registers_the_fallback_hotkey(self):
        with Desktop(size=(1280, 1024)) as desktop:
            with App(desktop) as app:
                app.wait_for_output(r"^Autostart enabled by default on first run$", timeout=30)
                app.wait_for_output(r"^Registering global hotkey \(Ask: Alt\+Space\)$", timeout=30)
            config = desktop.env["XDG_CONFIG_HOME"]
            with open(os.path.join(config, "autostart", IDENTIFIER + ".desktop")) as f:
                entry = f.read()
            binary = os.path.realpath(app.binary)
            self.assertIn("\nExec=" + binary + " --flag1 --flag2\n", entry)
            with open(os.path.join(config, "ovra", ".autostart_configured")) as f:
                self.assertEqual(f.read(), "configured")

            # The user turns it off; the next start leaves it off.
            os.remove(os.path.join(config, "autostart", IDENTIFIER + ".desktop"))
            with App(desktop) as again:
                again.wait_for_output(r"^Registering global hotkey", timeout=30)
                self.assertFalse(any("first run" in line for line in again.lines()))
            self.assertFalse(os.path.exists(os.path.join(config, "autostart", IDENTIFIER + ".desktop")))

    def test_a_hotkey_held_by_another_client_is_reported(self):
        with Desktop(size=(1280, 1024)) as desktop:
            write_settings(desktop, "Ctrl+Alt+J")
            grab = ForeignGrab(desktop.display, "j", ForeignGrab.CONTROL | ForeignGrab.MOD1)
            try:
                with App(desktop) as app:
                    app.wait_for_output(r"^Registering global hotkey \(Ask: Ctrl\+Alt\+J\)$", timeout=30)
                    app.wait_for_output(
                        r'^Failed to register global hotkeys: Failed to register Ask hotkey: '
                        r'FailedToRegister\("Ctrl\+Alt\+J is taken by another application"\)$', timeout=30)
                    app.wait_for_window("^Ovra$", timeout=30)  # the start goes on
            finally:
                grab.close()

    def test_closing_hides_main_and_a_left_click_on_the_tray_icon_brings_it_back(self):
        with Desktop(size=(1280, 1024), tray=True) as desktop:
            with App(desktop) as app:
                # The tray icon's window, docked in trayer, may carry the same name: the main window
                # is the one the window manager manages.
                window = wait_until(lambda: [found for found in desktop.find_windows("^Ovra$", pid=app.pid)
                                             if found in desktop.managed_windows()],
                                    timeout=30, what="the main window, managed")[0]
                app.wait_for_output(r"^Registering global hotkey", timeout=30)
                # Through the window manager, as its close button does; a key binding would
                # depend on where the window manager thinks the focus is.
                desktop.request_close(window)
                wait_until(lambda: not desktop.is_visible(window), what="main hidden")
                self.assertIsNone(app.process.poll())

                panel = desktop.find_windows("^panel$", visible=True)[0]
                geometry = desktop.window_geometry(panel)

                def click_icon():
                    # The icon embeds shortly after start; click until "main" is back.
                    desktop.click(1, geometry.x + 12, geometry.y + geometry.height // 2)
                    return desktop.is_visible(window)

                wait_until(click_icon, what="main shown by the tray icon")


if __name__ == "__main__":
    unittest.main()
