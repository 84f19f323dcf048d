"""The headless Wayland session itself: a native window with the focus and real input, a Screenshot
portal call that sees it, a GlobalShortcuts client reaching the fake backend, and Ovra under Xwayland."""

import json
import unittest

from session import App, Geometry, Session, STATUS_NOTIFIER_WATCHER, wait_until

COLOUR = (0x12, 0xA4, 0xE0)


def close_to(pixel, colour, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class SessionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(size=(1280, 720)).__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.window = cls.session.start_colour_window(COLOUR)
        cls.addClassCleanup(cls.window.stop)

    def setUp(self):
        node = self.session.wait_for_node(app_id="ovra-colour")
        self.session.focus(node)
        self.session.wait_for_node(app_id="ovra-colour", focused=True)
        self.geometry = Session.node_geometry(node)

    def test_keys_and_pointer_reach_the_focused_wayland_window(self):
        start = self.window.mark()
        self.session.key("ctrl+a", "Escape", "shift+1")
        self.window.wait_for_output(r"^key a$", start=start)
        self.window.wait_for_output(r"^key Escape$", start=start)
        self.window.wait_for_output(r"^key exclam$", start=start)
        start = self.window.mark()
        self.session.type("hI")
        self.window.wait_for_output(r"^key h$", start=start)
        self.window.wait_for_output(r"^key I$", start=start)
        # The window hears the pointer where the session put it, in its own coordinates.
        x, y = self.geometry.x + 100, self.geometry.y + 50
        start = self.window.mark()
        self.session.click(1, x, y)
        self.assertEqual(self.session.pointer(), (x, y))
        self.window.wait_for_output(r"^pointer 100 50$", start=start)
        self.window.wait_for_output(r"^button 1 100 50$", start=start)

    def test_screenshot_portal_sees_the_wayland_window(self):
        image = self.session.portal_screenshot()
        self.assertEqual((image.width, image.height), self.session.size)
        centre = (self.geometry.x + self.geometry.width // 2, self.geometry.y + self.geometry.height // 2)
        self.assertTrue(close_to(image.pixel(*centre), COLOUR), image.pixel(*centre))
        # The compositor's own picture agrees.
        self.assertTrue(close_to(self.session.capture().pixel(*centre), COLOUR))

    def test_global_shortcuts_client_reaches_the_fake_backend_and_back(self):
        self.assertIn("org.freedesktop.portal.GlobalShortcuts", self.session.portal_interfaces())
        # The desktop gives another trigger than the one asked for.
        self.session.shortcuts.assign_trigger("ask", "Ctrl+Alt+A")
        client = self.session.portal_client("shortcuts", "ask", "CTRL+SHIFT+space", "Ask Ovra")
        try:
            bound = json.loads(client.wait_for_output(r'^\{"event": "bound"'))
            self.assertEqual(bound["response"], 0)
            self.assertEqual(bound["results"]["shortcuts"],
                             [["ask", {"description": "Ask Ovra", "trigger_description": "Ctrl+Alt+A"}]])
            listed = json.loads(client.wait_for_output(r'^\{"event": "listed"'))
            self.assertEqual(listed["results"], bound["results"])
            recorded = self.session.shortcuts.wait_for_shortcut("ask")
            self.assertEqual(recorded, {"id": "ask", "description": "Ask Ovra",
                                        "preferred_trigger": "CTRL+SHIFT+space"})
            # A process outside any sandbox has no application id in this frontend.
            self.assertEqual([s["app_id"] for s in self.session.shortcuts.sessions()], [""])

            start = client.mark()
            self.assertEqual(self.session.shortcuts.activate("ask", "token-1"), 1)
            self.assertEqual(self.session.shortcuts.activate("unbound", "token-2"), 0)
            activated = json.loads(client.wait_for_output(r'^\{"event": "activated"', start=start))
            self.assertEqual(activated, {"event": "activated", "shortcut_id": "ask",
                                         "options": {"activation_token": "token-1"}})
            client.wait_for_output(r'^\{"event": "deactivated"', start=start)
        finally:
            client.stop()
        # The frontend closes the session of a client that leaves the bus.
        self.session.shortcuts.wait_for_closed(recorded_session_of(self.session, "ask"))

    def test_ovra_runs_under_xwayland(self):
        with App(self.session) as app:
            window = app.wait_for_window("^Ovra$")
            node = self.session.wait_for_node(x11_window=window)
            self.assertEqual(node["shell"], "xwayland")
            app.wait_for_output(r"CONSOLE .*\[AppRoot\] mounted")
            # X11 clients see the pointer over an X11 window, and lose it over a Wayland one.
            ovra = Session.node_geometry(self.session.wait_for_node(x11_window=window))
            over_ovra = (ovra.x + ovra.width // 2, ovra.y + ovra.height // 2)
            self.session.mouse_move(*over_ovra)
            wait_until(lambda: self.session.x11_pointer() == over_ovra, what="Xwayland to see the pointer")
            colour = Session.node_geometry(self.session.wait_for_node(app_id="ovra-colour"))
            start = self.window.mark()
            self.session.mouse_move(colour.x + 10, colour.y + 10)
            self.window.wait_for_output(r"^pointer 10 10$", start=start)
            self.assertEqual(self.session.x11_pointer(), over_ovra)


class BarSessionTest(unittest.TestCase):
    def test_swaybar_hosts_the_tray_and_the_portal_has_no_global_shortcuts_without_the_fake(self):
        with Session(size=(1280, 720), bar=True, global_shortcuts=False) as session:
            # A floating window where it was asked to be, clear of the bar.
            where = Geometry(300, 200, 400, 250)
            window = session.start_colour_window(COLOUR, geometry=where)
            self.addCleanup(window.stop)
            def shown_there():
                image = session.capture()
                inside, outside = image.pixel(where.x + 1, where.y + 1), image.pixel(where.x - 2, where.y - 2)
                return close_to(inside, COLOUR) and not close_to(outside, COLOUR)
            wait_until(shown_there, what="the floating window to be drawn where it was put")
            reply = session.bus_property(STATUS_NOTIFIER_WATCHER, "/StatusNotifierWatcher", STATUS_NOTIFIER_WATCHER,
                                         "IsStatusNotifierHostRegistered")
            self.assertEqual(reply, "(<true>,)")
            interfaces = session.portal_interfaces()
            self.assertIn("org.freedesktop.portal.Screenshot", interfaces)
            self.assertNotIn("org.freedesktop.portal.GlobalShortcuts", interfaces)


def recorded_session_of(session, shortcut_id):
    return next(s["session_handle"] for s in session.shortcuts.sessions()
                if any(shortcut["id"] == shortcut_id for shortcut in s["shortcuts"]))


if __name__ == "__main__":
    unittest.main()
