"""The integration harness itself: desktop, input, pictures, clean-up and the fake server."""

import contextlib
import http.client
import json
import os
import re
import stat
import struct
import threading
import unittest

from fakes import FakeServer, json_handler, sse_handler
from harness import App, Desktop, wait_until


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie still answers signal 0 until reaped; it no longer runs.
    with open(f"/proc/{pid}/stat") as status:
        return status.read().rsplit(")", 1)[1].split()[0] != "Z"


class DesktopTest(unittest.TestCase):
    def test_window_pointer_and_pictures(self):
        with Desktop(size=(1024, 768)) as desktop:
            desktop.spawn(["xlogo", "-geometry", "200x150+100+80", "-bg", "white", "-fg", "black"])
            window = desktop.wait_for_window("^xlogo$")

            geometry = desktop.window_geometry(window)
            self.assertEqual((geometry.width, geometry.height), (200, 150))
            self.assertIn('"xlogo"', desktop.window_property(window, "WM_CLASS"))
            self.assertIsNone(desktop.window_property(window, "_OVRA_NOT_SET"))
            self.assertEqual(desktop.window_name(window), "xlogo")

            inside = (geometry.x + 5, geometry.y + 5)
            desktop.mouse_move(*inside)
            self.assertEqual(desktop.pointer(), inside)

            png = desktop.screenshot(os.path.join(desktop.tmp, "root.png"))
            with open(png, "rb") as image:
                head = image.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", head[16:24]), (1024, 768))

            screen = desktop.capture()
            self.assertEqual((screen.width, screen.height), (1024, 768))
            self.assertEqual(screen.pixel(geometry.x, geometry.y), (255, 255, 255))
            self.assertNotEqual(screen.pixel(geometry.x, geometry.y - 1), (255, 255, 255))
            shot = desktop.capture(window)
            self.assertEqual((shot.width, shot.height), (200, 150))

    def test_app_output_keys_and_exit_code(self):
        with Desktop(size=(800, 600)) as desktop:
            with App(desktop, ["-geometry", "300x200+10+10", "-event", "keyboard"],
                     binary="xev") as xev:
                window = desktop.wait_for_window("^Event Tester$")
                desktop.activate(window)
                desktop.key("a")
                self.assertIn("keysym 0x61, a)", xev.wait_for_output(r"keysym 0x61, a\)"))
                after = xev.mark()
                desktop.type("b")
                xev.wait_for_output(r"keysym 0x62, b\)", start=after)
                with self.assertRaises(TimeoutError):
                    xev.wait_for_output(r"keysym 0x61, a\)", start=after, timeout=0.3)

            with App(desktop, ["-c", "echo ready; echo broken >&2; exit 3"], binary="sh") as shell:
                self.assertEqual(shell.wait_for_output("broken", stream="stderr"), "broken")
                self.assertEqual(shell.exit_code(), 3)
                self.assertEqual(shell.lines("stdout"), ["ready"])
                with self.assertRaisesRegex(TimeoutError, "exited with 3"):
                    shell.wait_for_output("never printed")

            # The pages' web process ending is a failure of the run, unless the test makes it end.
            ended = "echo \"The pages' web process crashed; loading the main window's page again\" >&2"
            for may_end in (False, True):
                with self.subTest(web_process_may_end=may_end):
                    run = App(desktop, ["-c", ended], binary="sh", web_process_may_end=may_end)
                    with contextlib.ExitStack() as outcome:
                        if not may_end:
                            outcome.enter_context(self.assertRaisesRegex(AssertionError, "web process ended"))
                        with run:
                            run.wait_for_output("web process crashed", stream="stderr")

    def test_private_home_and_session(self):
        with Desktop(size=(640, 480), window_manager=False) as desktop:
            env = desktop.env
            self.assertNotEqual(env["DISPLAY"], os.environ.get("DISPLAY"))
            for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
                self.assertTrue(env[key].startswith(desktop.tmp + os.sep), key)
                self.assertTrue(os.path.isdir(env[key]), key)
            runtime = os.stat(env["XDG_RUNTIME_DIR"])
            self.assertEqual(stat.S_IMODE(runtime.st_mode), 0o700)
            self.assertIn(desktop.runtime_dir, env["DBUS_SESSION_BUS_ADDRESS"])
            reply = desktop.run(["dbus-send", "--session", "--print-reply",
                                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.GetId"])
            self.assertIn("string", reply)
            self.assertEqual(env["no_proxy"], "127.0.0.1,localhost")
            self.assertEqual(desktop.selection_owner("WM_S0"), 0)

    def test_compositor_and_tray(self):
        with Desktop(size=(640, 480), compositor=True, tray=True) as desktop:
            self.assertNotEqual(desktop.selection_owner("WM_S0"), 0)
            self.assertNotEqual(desktop.selection_owner("_NET_WM_CM_S0"), 0)
            self.assertNotEqual(desktop.selection_owner("_NET_SYSTEM_TRAY_S0"), 0)

    def test_everything_stops(self):
        with Desktop(size=(640, 480), compositor=True) as desktop:
            processes = [p.pid for p in desktop._processes]
            # A child that leaves a grandchild behind in its group.
            with App(desktop, ["-c", "sleep 300 & echo $!; sleep 300"], binary="sh") as shell:
                grandchild = int(shell.wait_for_output(r"^\d+$"))
                processes.append(shell.pid)
            self.assertFalse(alive(grandchild))
            tmp = desktop.tmp
        self.assertFalse(os.path.exists(tmp))
        self.assertEqual([pid for pid in processes if alive(pid)], [])


class FakeServerTest(unittest.TestCase):
    def connect(self, server):
        return http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)

    def test_routes_and_recorded_requests(self):
        with FakeServer() as server:
            server.route("GET", "/models", json_handler({"models": ["a"]}))
            server.route("GET", re.compile(r"/items/\d+"), json_handler({"item": True}))
            server.route("GET", "/models", json_handler({"models": ["b"]}, status=201))
            cases = [
                ("GET", "/models?page=2", 201, {"models": ["b"]}),
                ("GET", "/items/42", 200, {"item": True}),
                ("GET", "/items/42/more", 404, None),
                ("POST", "/models", 404, None),
            ]
            connection = self.connect(server)
            for method, path, status, body in cases:
                with self.subTest(method=method, path=path):
                    connection.request(method, path, body=b"{}" if method == "POST" else None)
                    response = connection.getresponse()
                    payload = json.loads(response.read())
                    self.assertEqual(response.status, status)
                    if body is not None:
                        self.assertEqual(payload, body)
            connection.close()

            first = server.wait_for_request("/models")
            self.assertEqual(first.query, {"page": ["2"]})
            posted = server.wait_for_request("/models", count=2)
            self.assertEqual((posted.method, posted.json()), ("POST", {}))
            self.assertEqual(len(server.requests), 4)

    def test_stream_arrives_chunk_by_chunk(self):
        def stream(request, reply):
            reply.start()
            reply.event({"n": 1}, event="delta")
            request_seen.wait(10)  # the client must read the first event before the second exists
            reply.event("done")
            reply.end()

        request_seen = threading.Event()
        with FakeServer() as server:
            server.route("POST", "/stream", stream)
            connection = self.connect(server)
            connection.request("POST", "/stream", body=b"hello",
                               headers={"Transfer-Encoding": "chunked"}, encode_chunked=True)
            response = connection.getresponse()
            self.assertEqual(response.getheader("Content-Type"), "text/event-stream")
            self.assertEqual(response.read1(), b'event: delta\ndata: {"n": 1}\n\n')
            request_seen.set()
            self.assertEqual(response.read(), b"data: done\n\n")
            connection.close()
            self.assertEqual(server.wait_for_request("/stream").body, b"hello")

    def test_sse_handler_and_client_gone(self):
        with FakeServer() as server:
            server.route("GET", "/events", sse_handler(["one", {"data": "two", "id": 2}]))
            server.route("GET", "/slow", sse_handler(["x"] * 50, delay=0.05))
            connection = self.connect(server)
            connection.request("GET", "/events")
            self.assertEqual(connection.getresponse().read(), b"data: one\n\nid: 2\ndata: two\n\n")

            connection.request("GET", "/slow")
            connection.getresponse().read1()
            connection.close()
            slow = server.wait_for_request("/slow")
            wait_until(lambda: slow.disconnected, 10, "the server to notice the closed stream")


if __name__ == "__main__":
    unittest.main(verbosity=2)
