"""The real executable's tray menu in trayer: "Start at Launch" switches the XDG autostart entry
off and on by keys and by the pointer, an entry hidden by the user shows unchecked, "Quit" ends
the process cleanly."""

import json
import os
import re
import unittest

from harness import App, Desktop, wait_until

IDENTIFIER = os.environ.get("OVRA_IDENTIFIER", "com.velmora.ovra-app")
# The menu in the order the setup step builds it.
ITEMS = ("Show Ovra", "Settings", "Start at Launch", "Quit")
SWITCHED = r"^Autostart (enabled|disabled)$"
# What a crash, a misused GTK object or a failed handler leaves on stderr.
FAULTS = re.compile(r"Segmentation fault|core dumped|Aborted|terminate called|AddressSanitizer"
                    r"|runtime error|-CRITICAL|GLib-GObject-WARNING|tray callback failed"
                    r"|Failed to \w+ autostart|Failed to sync autostart")


def store_settings(desktop, entry):
    """Settings as a later start finds them: start at login decided already, the entry as given.

    The stored flag says on; the entry alone decides the mark."""
    config = desktop.env["XDG_CONFIG_HOME"]
    os.makedirs(os.path.join(config, "ovra"))
    with open(os.path.join(config, "ovra", "config.json"), "w", encoding="utf-8") as f:
        json.dump({"apiKey": "", "personality": "", "hotkey": "Ctrl+Alt+O", "launchOnStartup": True}, f)
    with open(os.path.join(config, "ovra", ".autostart_configured"), "w", encoding="utf-8") as f:
        f.write("configured")
    os.makedirs(os.path.join(config, "autostart"))
    with open(entry_path(desktop), "w", encoding="utf-8") as f:
        f.write(entry)


def entry_path(desktop):
    return os.path.join(desktop.env["XDG_CONFIG_HOME"], "autostart", IDENTIFIER + ".desktop")


def read_entry(desktop):
    try:
        with open(entry_path(desktop), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def popup_menu(desktop, app):
    """The application's menu window while it is popped up."""
    for window in desktop.find_windows(".", by="class", pid=app.pid):
        if desktop.window_property(window, "_NET_WM_WINDOW_TYPE") == "_NET_WM_WINDOW_TYPE_POPUP_MENU":
            return window
    return None


class TrayMenu:
    """The application's icon in trayer and the menu its right button opens."""

    def __init__(self, desktop, app, laid_out=True):
        self.desktop = desktop
        self.app = app
        self.icon = wait_until(lambda: self.find_icon(laid_out), what="the tray icon embedded in trayer")

    def find_icon(self, laid_out=True):
        """The application's window inside the panel, once trayer has embedded it.

        laid_out: also shown there with a size of its own. trayer under Xwayland may leave an icon
        that docks after another one left without room; docked it is all the same."""
        panels = self.desktop.find_windows("^panel$")
        if not panels:
            return None
        tree = self.desktop.run(["xwininfo", "-tree", "-id", str(panels[0])], check=False)
        inside = {int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.MULTILINE)}
        mine = self.desktop.find_windows(".", by="class", pid=self.app.pid, visible=laid_out)
        return next((w for w in mine if w in inside and (not laid_out or self.desktop.window_geometry(w).width > 1)),
                    None)

    def open(self):
        icon = self.desktop.window_geometry(self.icon)
        # The pointer stays on the icon, outside the menu, so no item is selected under it.
        self.desktop.click(3, icon.x + icon.width // 2, icon.y + icon.height // 2)
        return wait_until(lambda: popup_menu(self.desktop, self.app), what="the tray menu")

    def choose(self, item, by):
        """Opens the menu and activates the item by keys (from the top) or by a click on it."""
        menu = self.open()
        index = ITEMS.index(item)
        if by == "keys":
            self.desktop.key(*["Down"] * (index + 1), "Return")
        else:
            # GTK paints the menu's items in equal rows; the theme's padding is far less than a row.
            area = self.desktop.window_geometry(menu)
            row = area.height / len(ITEMS)
            self.desktop.click(1, area.x + area.width // 2, area.y + int(row * (index + 0.5)))
        self.desktop.wait_for_window_gone(menu)


class TrayMenuTest(unittest.TestCase):
    def assert_clean_quit(self, app, tray, by):
        tray.choose("Quit", by=by)
        self.assertEqual(app.exit_code(), 0)
        self.assertEqual([line for line in app.lines("stderr") if FAULTS.search(line)], [])

    def test_start_at_launch_switches_the_autostart_entry_and_quit_ends_the_app(self):
        with Desktop(size=(1280, 1024), tray=True) as desktop:
            # An entry an earlier install wrote: enabled, though with another command.
            store_settings(desktop, "[Desktop Entry]\nType=Application\nName=Ovra\nExec=/opt/ovra/ovra\n")
            with App(desktop) as app:
                app.wait_for_output(r"^Registering global hotkey", timeout=30)
                tray = TrayMenu(desktop, app)

                # Checked at start, as the entry is there: the first activation turns it off.
                start = app.mark()
                tray.choose("Start at Launch", by="keys")
                self.assertEqual(app.wait_for_output(SWITCHED, start=start), "Autostart disabled")
                self.assertIsNone(read_entry(desktop))

                start = app.mark()
                tray.choose("Start at Launch", by="pointer")
                self.assertEqual(app.wait_for_output(SWITCHED, start=start), "Autostart enabled")
                entry = read_entry(desktop)
                self.assertIn("\nExec=" + os.path.realpath(app.binary) + " --flag1 --flag2\n", entry)
                self.assertNotIn("Hidden=", entry)

                self.assert_clean_quit(app, tray, by="pointer")
                # One line per activation: the handler setting the mark back is no second choice.
                self.assertEqual([line for line in app.lines("stdout") if re.match(SWITCHED, line)],
                                 ["Autostart disabled", "Autostart enabled"])

            # The user hides the entry elsewhere; the next start shows the item unchecked.
            with open(entry_path(desktop), "a", encoding="utf-8") as f:
                f.write("Hidden=true\n")
            with App(desktop) as again:
                again.wait_for_output(r"^Registering global hotkey", timeout=30)
                tray = TrayMenu(desktop, again)
                tray.choose("Start at Launch", by="pointer")
                self.assertEqual(again.wait_for_output(SWITCHED), "Autostart enabled")
                self.assertNotIn("Hidden=", read_entry(desktop))
                self.assert_clean_quit(again, tray, by="keys")


if __name__ == "__main__":
    unittest.main()
