"""The real executable's tray as a StatusNotifierItem in a headless sway session, swaybar being the
watcher and host: the item's properties, Activate bringing a hidden main window back, ContextMenu
popping up the menu, the menu over dbusmenu switching start at login and quitting; a watcher that
comes after Ovra takes the item from the XEmbed tray, and the XEmbed icon comes back when the
watcher goes away."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))

from session import App, STATUS_NOTIFIER_WATCHER as WATCHER, Session, wait_until  # noqa: E402
from test_tray_menu import (FAULTS, IDENTIFIER, ITEMS, SWITCHED, TrayMenu, popup_menu, read_entry,  # noqa: E402
                            store_settings)

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
SIZE = (1280, 1024)
HIDDEN_ENTRY = "[Desktop Entry]\nType=Application\nName=Ovra\nExec=/opt/ovra/ovra\nHidden=true\n"


def variant_string(reply):
    """The string in a Properties.Get reply: (<'text'>,)."""
    match = re.fullmatch(r"\(<'(.*)'>,\)", reply)
    return match.group(1) if match else reply


class Item:
    """Ovra's entry among the watcher's items: its bus name and object path."""

    def __init__(self, session, name, path):
        self.session, self.name, self.path = session, name, path

    def get(self, prop):
        return self.session.bus_property(self.name, self.path, ITEM, prop)

    def call(self, method, *args):
        return self.session.bus_call(self.name, self.path, f"{ITEM}.{method}", *args)

    def menu_path(self):
        return re.fullmatch(r"\(<objectpath '(.*)'>,\)", self.get("Menu")).group(1)

    def menu(self):
        """The exported menu's items in order: (id, {property: value text})."""
        layout = self.session.bus_call(self.name, self.menu_path(), f"{MENU}.GetLayout", "0", "-1", "@as []")
        items = re.findall(r"<\((\d+), \{(.*?)\}, @av \[\]\)>", layout)
        return [(int(number), dict(re.findall(r"'([\w-]+)': <([^>]*)>", properties)))
                for number, properties in items]

    def choose(self, label):
        number = next(number for number, props in self.menu() if props.get("label") == repr(label))
        # The reply of "Quit" may come after the process has gone.
        self.session.run(["gdbus", "call", "--session", "--dest", self.name, "--object-path", self.menu_path(),
                          "--method", f"{MENU}.Event", "--", str(number), "clicked", "<int32 0>", "0"], check=False)

    def mark(self, label):
        return next(props.get("toggle-state") for _, props in self.menu() if props.get("label") == repr(label))


def registered_items(session):
    reply = session.bus_property(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems")
    return re.findall(r"'([^']+)'", reply)


def find_item(session):
    """Ovra's item once the watcher holds it, found by its Id as a host finds it."""
    for entry in registered_items(session):
        name, slash, path = entry.partition("/")
        item = Item(session, name, slash + path if slash else "/StatusNotifierItem")
        if variant_string(item.get("Id")) == IDENTIFIER:
            return item
    return None


def pixmap_sizes(reply):
    """(width, height, byte count, first pixel, centre pixel) of each IconPixmap entry."""
    sizes = []
    for width, height, data in re.findall(r"\((\d+), (\d+), \[byte ([^\]]*)\]\)", reply):
        width, height = int(width), int(height)
        pixels = [int(value, 16) for value in data.split(", ")]
        centre = ((height // 2) * width + width // 2) * 4
        sizes.append((width, height, len(pixels), tuple(pixels[0:4]), tuple(pixels[centre:centre + 4])))
    return sizes


class TrayStatusNotifierTest(unittest.TestCase):
    def test_the_item_in_swaybar_brings_main_back_and_its_menu_switches_start_at_launch_and_quits(self):
        with Session(size=SIZE, bar=True, global_shortcuts=False) as session:
            store_settings(session, HIDDEN_ENTRY)
            with App(session) as app:
                app.wait_for_output(r"^Registering global hotkey", timeout=30)
                item = wait_until(lambda: find_item(session), what="Ovra's item at the watcher")

                self.assertEqual(variant_string(item.get("Title")), "Ovra Desktop AI")
                self.assertEqual(variant_string(item.get("Status")), "Active")
                self.assertEqual(variant_string(item.get("IconName")), "ovra")
                self.assertEqual(item.get("ItemIsMenu"), "(<false>,)")
                # ARGB in network byte order: a transparent corner, the opaque white sparkle inside.
                sizes = pixmap_sizes(item.get("IconPixmap"))
                self.assertTrue(sizes)
                for width, height, count, corner, centre in sizes:
                    self.assertEqual(count, width * height * 4)
                    self.assertEqual(corner[0], 0)
                    self.assertEqual(centre, (255, 255, 255, 255))

                # Closed, main only hides; the host's left click brings it back.
                main = app.wait_for_window(r"^Ovra$")
                session.swaymsg('[title="^Ovra$"]', "kill")
                session.wait_for_window_gone(main)
                item.call("Activate", "0", "0")
                wait_until(lambda: session.is_visible(main), what="main shown by Activate")

                # A host that does not draw the menu itself asks for it (swaybar's right click).
                item.call("ContextMenu", "0", "0")
                menu_window = wait_until(lambda: popup_menu(session, app), what="the context menu")
                session.key("Escape")
                session.wait_for_window_gone(menu_window)

                menu = item.menu()
                self.assertEqual([props.get("label") for _, props in menu], [repr(text) for text in ITEMS])
                self.assertEqual([props.get("toggle-type") for _, props in menu],
                                 [None, None, "'checkmark'", None])
                self.assertEqual(item.mark("Start at Launch"), "0")

                start = app.mark()
                item.choose("Start at Launch")
                self.assertEqual(app.wait_for_output(SWITCHED, start=start), "Autostart enabled")
                wait_until(lambda: item.mark("Start at Launch") == "1", what="the mark on")
                entry = read_entry(session)
                self.assertIn("\nExec=" + os.path.realpath(app.binary) + " --flag1 --flag2\n", entry)
                self.assertNotIn("Hidden=", entry)

                item.choose("Quit")
                self.assertEqual(app.exit_code(), 0)
                self.assertEqual([line for line in app.lines("stdout") if re.match(SWITCHED, line)],
                                 ["Autostart enabled"])
                self.assertEqual([line for line in app.lines("stderr") if FAULTS.search(line)], [])

    def test_a_watcher_after_start_takes_the_item_and_the_xembed_icon_returns_when_it_goes(self):
        with Session(size=SIZE, global_shortcuts=False) as session:
            session.start_xembed_tray()
            store_settings(session, HIDDEN_ENTRY)
            with App(session) as app:
                app.wait_for_output(r"^Registering global hotkey", timeout=30)
                # Only docked: trayer under Xwayland may give an icon no room, and this test clicks none.
                tray = TrayMenu(session, app, laid_out=False)

                session.start_bar()
                wait_until(lambda: find_item(session), what="Ovra's item at the late watcher")
                docked = lambda: tray.find_icon(laid_out=False)
                wait_until(lambda: not docked(), what="the XEmbed icon to go")

                session.stop_bar()
                wait_until(docked, what="the XEmbed icon back")

                # And the next watcher takes it again.
                session.start_bar()
                wait_until(lambda: find_item(session), what="Ovra's item at the next watcher")
                wait_until(lambda: not docked(), what="the XEmbed icon to go again")
                self.assertEqual([line for line in app.lines("stderr") if FAULTS.search(line)], [])


if __name__ == "__main__":
    unittest.main()
