"""A private headless Wayland session (sway with Xwayland and the desktop portals) for tests.

    with Session() as session, App(session) as app:            # App from tests/integration/harness.py
        colour = session.start_colour_window((0x12, 0xa4, 0xe0))  # a native Wayland window, focused
        image = session.portal_screenshot()                      # Screenshot portal, non-interactive
        session.shortcuts.activate("ask")                        # Activated from the fake backend
        session.key("ctrl+shift+space"); session.type("hello")   # keys through the compositor
        session.click(1, 400, 300)                               # pointer through the compositor

Session(size=(1920, 1080), bar=False, global_shortcuts=True) starts, each waited for by its event (a
socket, a bus name, an X selection): a session bus; headless sway (pixman renderer, no input devices)
with Xwayland, and with bar=True swaybar, whose tray is the session's org.kde.StatusNotifierWatcher
(start_bar() and stop_bar() start and stop it at any time, so a watcher can come and go);
pipewire; xdg-desktop-portal-wlr (Screenshot), xdg-desktop-portal-gtk (Access, which Screenshot
needs), unless global_shortcuts=False the fake GlobalShortcuts backend of shortcuts_backend.py, and
the xdg-desktop-portal frontend reading only those .portal files (without the fake, it offers no
GlobalShortcuts, as on wlroots desktops today).

What a test uses, beside what harness.Desktop offers (spawn, run, xdotool, the X window queries
(find_windows, window_property, is_visible, wait_for_window_gone, ...) and start_xembed_tray() against
Xwayland's DISPLAY, which App uses too):
- env: HOME and XDG folders in a temporary directory, XDG_RUNTIME_DIR (0700), WAYLAND_DISPLAY,
  DISPLAY (Xwayland), SWAYSOCK, DBUS_SESSION_BUS_ADDRESS, XDG_SESSION_TYPE=wayland,
  XDG_CURRENT_DESKTOP=sway; GDK_BACKEND is left unset.
- key(*combos), type(text), mouse_move(x, y), click(button, x, y): real input from one virtual
  keyboard (zwp_virtual_keyboard_v1, US keymap) and one virtual pointer (zwlr_virtual_pointer_v1)
  that live as long as the session (virtual_input.cpp); each returns once sway has handled it.
  key() takes combinations of keysym names ("ctrl+shift+space", "Escape"), as harness.Desktop does.
- pointer(): sway reports no pointer position, so it is where the session last put the pointer
  (nothing else moves it: there are no other input devices); None before it did. x11_pointer():
  where Xwayland believes it is, which stays where it last was while the pointer is over a Wayland
  window.
- tree(), windows(), find_windows(...), wait_for_node(...), focused(), node_geometry(node),
  focus(node): sway's view of the windows (Wayland and X11 ones; an X11 node's "window" is its X id).
- capture(): the whole output through the compositor (grim), as a harness.Image.
- start_colour_window(rgb, geometry=None): a native Wayland window of one colour (colour_window.cpp),
  mapped and focused, tiled or floating at a Geometry; an App whose lines say "active", "inactive", "focus in", "focus out", "key <keysym>",
  "pointer <x> <y>", "button <n> <x> <y>".
- portal_screenshot(): a Screenshot portal call as a client makes it; the PNG it names, as an Image.
- shortcuts (None with global_shortcuts=False): the fake GlobalShortcuts backend: sessions() (what clients bound), wait_for_shortcut(id),
  wait_for_closed(handle), activate(id, token), assign_trigger(id, text).
- portal_client(*args): portal_client.py run as an App (e.g. a client binding shortcuts).
- portal_interfaces(): the org.freedesktop.portal.* interfaces the frontend offers.
- bus_call(destination, path, method, *args), bus_property(destination, path, interface, name):
  session bus calls, replies in GVariant text; has_bus_name(name), wait_for_bus_name(name).
- start_bar(), stop_bar(): swaybar, until its watcher owns or has left the bus.

Windows are tiled without borders; the focus does not follow the pointer (focus_follows_mouse no),
it moves on a click, a focus() or an application's request. ctest runs each test script on a loopback of its own (own_loopback.py) and
through as_session_user: as root, that makes it a plain user (sway refuses root) with a /tmp of its
own (xdg-desktop-portal-wlr always writes /tmp/out.png). KEEP_TMP=1 keeps the temporary folder.
Standard library only; the helper scripts it starts run on Debian's Python, with python3-gi.
"""

import contextlib
import json
import os
import re
import signal
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))

from harness import (App, DEFAULT_TIMEOUT, Desktop, Geometry, _parse_ppm, _read_line, stop_process_group,  # noqa: E402
                     wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PORTALS = "/usr/share/xdg-desktop-portal/portals"
FRONTEND = "/usr/libexec/xdg-desktop-portal"
SHORTCUTS_BUS_NAME = "org.freedesktop.impl.portal.desktop.ovratest"
SHORTCUTS_CONTROL = "org.ovra.test.ShortcutsBackend"
PORTAL_OBJECT = "/org/freedesktop/portal/desktop"
# The helper scripts need python3-gi, which only Debian's own Python has.
DEBIAN_PYTHON = "/usr/bin/python3"
STATUS_NOTIFIER_WATCHER = "org.kde.StatusNotifierWatcher"
BAR_ID = "tray"


def _portal_backends(portal_dir, global_shortcuts):
    """The .portal files the frontend may use: wlr (Screenshot), gtk (Access), and perhaps ours."""
    os.makedirs(portal_dir)
    for name in ("wlr.portal", "gtk.portal"):
        shutil.copy(os.path.join(SYSTEM_PORTALS, name), portal_dir)
    if global_shortcuts:
        with open(os.path.join(portal_dir, "ovratest.portal"), "w") as portal:
            portal.write("[portal]\n"
                         f"DBusName={SHORTCUTS_BUS_NAME}\n"
                         "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\n"
                         "UseIn=sway\n")


def load_image(path):
    """A PNG (or any picture ImageMagick reads) as a harness.Image."""
    result = subprocess.run(["convert", os.fspath(path), "-depth", "8", "ppm:-"], capture_output=True,
                            timeout=DEFAULT_TIMEOUT, check=True, stdin=subprocess.DEVNULL)
    return _parse_ppm(result.stdout)


class Session(Desktop):
    """Headless sway with Xwayland, pipewire and the portals; see the module's docstring."""

    def __init__(self, size=(1920, 1080), bar=False, global_shortcuts=True):
        super().__init__(size=size)
        self._want_bar = bar
        self._want_global_shortcuts = global_shortcuts
        self._pointer = None
        self._input_process = None
        self._bar = None
        self.shortcuts = None

    def _start(self):
        self._prepare_home("ovra-wayland-")
        self.env.pop("GDK_BACKEND", None)
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway",
                         "XDG_SESSION_DESKTOP": "sway"})
        self._start_session_bus()
        self._start_sway()
        self._start_portals()

    # -- start-up -------------------------------------------------------------------------------

    def _start_sway(self):
        width, height = self.size
        ready = os.path.join(self.tmp, "sway-ready")
        announce = os.path.join(self.tmp, "announce-sway")
        with open(announce, "w") as script:
            # Runs once sway has started its outputs and Xwayland's sockets, with their names set.
            script.write("#!/bin/sh\n"
                         "printf 'WAYLAND_DISPLAY=%s\\nDISPLAY=%s\\nSWAYSOCK=%s\\n' "
                         f'"$WAYLAND_DISPLAY" "$DISPLAY" "$SWAYSOCK" > "{ready}.part"\n'
                         f'mv "{ready}.part" "{ready}"\n')
        os.chmod(announce, 0o755)
        # sway starts nothing for the bar: start_bar() does, so a test can stop it and start it again.
        bar = f"bar {{\n  id {BAR_ID}\n  position top\n  tray_output *\n  swaybar_command true\n}}\n"
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w") as file:
            file.write(f"output HEADLESS-1 resolution {width}x{height} position 0 0\n"
                       "xwayland force\n"
                       "default_border none\n"
                       "default_floating_border none\n"
                       # Focus moves only when a test (or an application) moves it.
                       "focus_follows_mouse no\n"
                       f"{bar}"
                       f"exec {announce}\n")
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        sway = self.spawn(["sway", "--config", config], log="sway", env=env)
        wait_until(lambda: os.path.exists(ready) or self._check_alive(sway, "sway"), DEFAULT_TIMEOUT, "sway")
        with open(ready) as file:
            self.env.update(line.split("=", 1) for line in file.read().splitlines())
        self.display = self.env["DISPLAY"]
        self._start_virtual_input()
        # Xwayland is up once the window manager sway runs in it holds its selection.
        self.wait_for_selection("WM_S0", "Xwayland's window manager")
        if self._want_bar:
            self.start_bar()

    def _start_virtual_input(self):
        binary = os.environ.get("OVRA_VIRTUAL_INPUT")
        if not binary:
            raise RuntimeError("OVRA_VIRTUAL_INPUT is not set: run the Wayland tests through ctest")
        with open(os.path.join(self.log_dir, "virtual-input.log"), "ab") as log:
            self._input_process = self.spawn([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        ready = _read_line(self._input_process.stdout.fileno(), DEFAULT_TIMEOUT, "the virtual input")
        if ready != "ready":
            raise RuntimeError(f"virtual input: {ready}")

    def _start_portals(self):
        pipewire = self.spawn(["pipewire"], log="pipewire")
        socket = os.path.join(self.runtime_dir, "pipewire-0")
        wait_until(lambda: os.path.exists(socket) or self._check_alive(pipewire, "pipewire"),
                   DEFAULT_TIMEOUT, "pipewire")
        backends = [
            (["/usr/libexec/xdg-desktop-portal-wlr"], "org.freedesktop.impl.portal.desktop.wlr", "portal-wlr"),
            (["/usr/libexec/xdg-desktop-portal-gtk"], "org.freedesktop.impl.portal.desktop.gtk", "portal-gtk"),
        ]
        if self._want_global_shortcuts:
            self.shortcuts = FakeShortcuts(self)
            backends.append(([DEBIAN_PYTHON, os.path.join(HERE, "shortcuts_backend.py"), "--record",
                              self.shortcuts.record], SHORTCUTS_BUS_NAME, "portal-shortcuts"))
        started = [(name, self.spawn(argv, log=log)) for argv, name, log in backends]
        for name, process in started:
            self.wait_for_bus_name(name, process)
        portal_dir = os.path.join(self.tmp, "portals")
        _portal_backends(portal_dir, self._want_global_shortcuts)
        frontend = self.spawn([FRONTEND, "--verbose"], log="portal", env=dict(self.env, XDG_DESKTOP_PORTAL_DIR=portal_dir))
        self.wait_for_bus_name("org.freedesktop.portal.Desktop", frontend)

    def close(self):
        # Everything is told to stop at once, so their ways out overlap rather than add up.
        for process in self._processes:
            if process.poll() is None:
                with contextlib.suppress(ProcessLookupError, PermissionError):
                    os.killpg(process.pid, signal.SIGTERM)
        super().close()
        if self._input_process is not None:
            self._input_process.stdin.close()
            self._input_process.stdout.close()
            self._input_process = None

    def _check_alive(self, process, what):
        """False while the process runs; raises with its log when it has exited."""
        if process.poll() is None:
            return False
        log = os.path.join(self.log_dir, what + ".log")
        tail = ""
        if os.path.exists(log):
            with open(log, errors="replace") as file:
                tail = "".join(file.readlines()[-20:])
        raise RuntimeError(f"{what} exited with {process.returncode}:\n{tail}")

    # -- the bar --------------------------------------------------------------------------------

    def start_bar(self):
        """swaybar for the session's bar; returns once it owns the StatusNotifierWatcher name."""
        if self._bar is not None:
            raise RuntimeError("swaybar runs already")
        self._bar = self.spawn(["swaybar", "--socket", self.env["SWAYSOCK"], "--bar_id", BAR_ID], log="swaybar")
        self.wait_for_bus_name(STATUS_NOTIFIER_WATCHER, self._bar)

    def stop_bar(self):
        """Stops swaybar; returns once its StatusNotifierWatcher has left the bus."""
        if self._bar is None:
            raise RuntimeError("swaybar does not run")
        stop_process_group(self._bar)
        self._processes.remove(self._bar)
        self._bar = None
        wait_until(lambda: not self.has_bus_name(STATUS_NOTIFIER_WATCHER), DEFAULT_TIMEOUT,
                   "the StatusNotifierWatcher to leave the bus")

    # -- the bus --------------------------------------------------------------------------------

    def bus_call(self, destination, path, method, *args):
        """A method call on the session bus; its reply in GVariant text form."""
        return self.run(["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
                         "--method", method, "--", *args]).strip()

    def bus_property(self, destination, path, interface, name):
        return self.bus_call(destination, path, "org.freedesktop.DBus.Properties.Get", interface, name)

    def has_bus_name(self, name):
        reply = self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                              name)
        return reply == "(true,)"

    def wait_for_bus_name(self, name, process=None, timeout=DEFAULT_TIMEOUT):
        """Waits until a name is owned on the session bus (failing early if process exits first)."""
        def owned():
            if process is not None and process.poll() is not None:
                raise RuntimeError(f"{process.args[0]} exited with {process.returncode} before owning {name}"
                                   f" (see the logs in {self.log_dir})")
            return self.has_bus_name(name)
        wait_until(owned, timeout, f"the bus name {name}")

    def portal_interfaces(self):
        output = self.run(["gdbus", "introspect", "--session", "--dest", "org.freedesktop.portal.Desktop",
                           "--object-path", PORTAL_OBJECT])
        return set(re.findall(r"^\s*interface (org\.freedesktop\.portal\.\w+) \{", output, re.MULTILINE))

    # -- sway's view ----------------------------------------------------------------------------

    def swaymsg(self, *args):
        return self.run(["swaymsg", *map(str, args)])

    def tree(self):
        return json.loads(self.swaymsg("-r", "-t", "get_tree"))

    def windows(self):
        """Every window sway manages (tiled and floating), as get_tree nodes."""
        found = []
        pending = [self.tree()]
        while pending:
            node = pending.pop()
            if node.get("type") in ("con", "floating_con") and "pid" in node:
                found.append(node)
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def find_windows(self, pattern=None, visible=True, by="name", pid=None, app_id=None, x11_window=None):
        """X11 window ids as harness.Desktop finds them; or with app_id= or x11_window=, sway nodes."""
        if app_id is None and x11_window is None:
            return super().find_windows(pattern, visible, by, pid)
        return [node for node in self.windows()
                if (app_id is None or node.get("app_id") == app_id)
                and (x11_window is None or node.get("window") == x11_window)
                and (not visible or node.get("visible"))]

    def wait_for_node(self, app_id=None, x11_window=None, focused=None, timeout=DEFAULT_TIMEOUT):
        """Waits for sway to show a window (by app_id or X window id), optionally (un)focused; its node."""
        def found():
            for node in self.find_windows(app_id=app_id, x11_window=x11_window):
                if focused is None or node.get("focused") == focused:
                    return node
            return None
        what = f"a window with app_id {app_id!r}" if app_id is not None else f"X window {x11_window}"
        return wait_until(found, timeout, what + (" focused" if focused else ""))

    def focused(self):
        return next((node for node in self.windows() if node.get("focused")), None)

    def focus(self, node):
        self.swaymsg(f"[con_id={node['id']}]", "focus")

    @staticmethod
    def node_geometry(node):
        """Where the window's own area is in the layout (its container plus the offset inside)."""
        rect, inner = node["rect"], node["window_rect"]
        return Geometry(rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"])

    # -- input through the compositor -----------------------------------------------------------

    def _input(self, command):
        """Hands one command to the virtual keyboard and pointer; returns once sway has handled it."""
        self._input_process.stdin.write((command + "\n").encode())
        self._input_process.stdin.flush()
        reply = _read_line(self._input_process.stdout.fileno(), DEFAULT_TIMEOUT, "the virtual input")
        if reply != "ok":
            raise RuntimeError(f"virtual input: {command!r}: {reply}")

    def key(self, *keys, window=None):
        """Presses key combinations ("ctrl+shift+space", "Escape") on the seat's keyboard."""
        if window is not None:
            raise ValueError("keys go to the focused window; focus it first")
        self._input("key " + " ".join(keys))

    def type(self, text):
        self._input("type " + text)

    def mouse_move(self, x, y):
        width, height = self.size
        self._input(f"move {x} {y} {width} {height}")
        self._pointer = (x, y)

    def click(self, button=1, x=None, y=None, repeat=1):
        if x is not None and y is not None:
            self.mouse_move(x, y)
        for _ in range(repeat):
            self._input(f"button {button} press")
            self._input(f"button {button} release")

    def pointer(self):
        """Where the session last put the pointer; None before it did."""
        return self._pointer

    def x11_pointer(self):
        """Where Xwayland, and so every X11 client, believes the pointer is."""
        return super().pointer()

    # -- pictures -------------------------------------------------------------------------------

    def capture(self, window=None):
        """The output as the compositor shows it."""
        if window is not None:
            raise ValueError("capture the output and crop it with node_geometry()")
        result = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True,
                                timeout=DEFAULT_TIMEOUT, check=True, stdin=subprocess.DEVNULL)
        return _parse_ppm(result.stdout)

    def screenshot(self, path, window=None):
        if window is not None:
            raise ValueError("capture the output and crop it with node_geometry()")
        self.run(["grim", os.fspath(path)])
        return path

    def portal_screenshot(self, timeout=DEFAULT_TIMEOUT):
        """A non-interactive Screenshot portal call; the picture its Response names."""
        reply = json.loads(self.run([DEBIAN_PYTHON, os.path.join(HERE, "portal_client.py"), "screenshot"],
                                    timeout=timeout))
        if reply["response"] != 0:
            raise RuntimeError(f"the Screenshot portal answered {reply}")
        uri = reply["results"]["uri"]
        if not uri.startswith("file://"):
            raise RuntimeError(f"the Screenshot portal named no file: {uri}")
        return load_image(uri[len("file://"):])

    # -- windows of our own ---------------------------------------------------------------------

    def start_colour_window(self, rgb, app_id="ovra-colour", geometry=None):
        """A native Wayland window filled with one colour, mapped and focused, as an App.

        Tiled over the whole output, or with geometry=Geometry(x, y, width, height) floating there."""
        binary = os.environ.get("OVRA_COLOUR_WINDOW")
        if not binary:
            raise RuntimeError("OVRA_COLOUR_WINDOW is not set: run the Wayland tests through ctest")
        colour = "#%02x%02x%02x" % tuple(rgb)
        window = App(self, args=["--colour", colour, "--app-id", app_id], binary=binary,
                     env={"GDK_BACKEND": "wayland"})
        window.start()
        node = self.wait_for_node(app_id=app_id)
        self.focus(node)
        self.wait_for_node(app_id=app_id, focused=True)
        # Active means configured: a size given before would give way to the window's first one.
        window.wait_for_output(r"^active$")
        if geometry is not None:
            self.swaymsg(f"[con_id={node['id']}]", "floating enable, resize set", geometry.width, geometry.height,
                         ", move absolute position", geometry.x, geometry.y)
            wait_until(lambda: self.node_geometry(self.wait_for_node(app_id=app_id)) == geometry, DEFAULT_TIMEOUT,
                       f"the window {app_id} at {geometry}")
        return window

    def portal_client(self, *args):
        """portal_client.py with these arguments, started as an App (stop it, or leave it to the session)."""
        client = App(self, args=[os.path.join(HERE, "portal_client.py"), *args], binary=DEBIAN_PYTHON)
        return client.start()


class FakeShortcuts:
    """The fake org.freedesktop.impl.portal.GlobalShortcuts backend (shortcuts_backend.py)."""

    def __init__(self, session):
        self._session = session
        self.record = os.path.join(session.tmp, "shortcuts.json")

    def sessions(self):
        """What the backend was given: [{"session_handle", "app_id", "closed", "shortcuts": [{"id",
        "description", "preferred_trigger"}]}], in the order the sessions were created."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as file:
            return json.load(file)["sessions"]

    def wait_for_shortcut(self, shortcut_id, timeout=DEFAULT_TIMEOUT):
        """Waits until an open session has the shortcut bound; returns that shortcut's record."""
        def bound():
            for recorded in self.sessions():
                for shortcut in recorded["shortcuts"]:
                    if shortcut["id"] == shortcut_id and not recorded["closed"]:
                        return shortcut
            return None
        return wait_until(bound, timeout, f"the shortcut {shortcut_id!r} to be bound")

    def wait_for_closed(self, session_handle, timeout=DEFAULT_TIMEOUT):
        """Waits until the frontend closed that session (its client closed it or left the bus)."""
        wait_until(lambda: any(recorded["session_handle"] == session_handle and recorded["closed"]
                               for recorded in self.sessions()), timeout, f"{session_handle} to be closed")

    def _control(self, method, *args):
        arguments = [json.dumps(arg) for arg in args]
        return self._session.bus_call(SHORTCUTS_BUS_NAME, PORTAL_OBJECT, f"{SHORTCUTS_CONTROL}.{method}", *arguments)

    def activate(self, shortcut_id, token="ovra-test-token"):
        """Emits Activated, then Deactivated, for every open session binding the shortcut.

        Returns how many sessions it reached; options carry "activation_token": token."""
        return int(self._control("Activate", shortcut_id, token).strip("()\n, ").removeprefix("uint32 "))

    def assign_trigger(self, shortcut_id, trigger_description):
        """What the backend answers as the trigger of this shortcut from now on (else the preferred one)."""
        self._control("AssignTrigger", shortcut_id, trigger_description)
